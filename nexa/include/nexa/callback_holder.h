#pragma once
// A client's handle on one callback_m, the binding of a callable object into a callback, and
// the invoke rule with arguments.
//
// A callable small enough for the extra area, and aligned no more than a machine word, lives
// in the area itself; any other (a large capture, or a uint64_t or double, which 32-bit Windows
// aligns to 8 bytes) lives in a heap box whose address the area holds. Either way it lives for
// as long as the callback stays bound.
#include <cstdint>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "nexa/callback.h"
#include "nexa/types/strand.h"

namespace nexa {

namespace callback_detail {

template <class Fn>
inline constexpr bool fits_inline =
    sizeof(Fn) <= sizeof(callback_m::extra) && alignof(Fn) <= alignof(void*);

template <class Fn>
Fn& stored(void* extra) {
  if constexpr (fits_inline<Fn>) {
    return *std::launder(static_cast<Fn*>(extra));
  } else {
    return **static_cast<Fn**>(extra);
  }
}

template <class Fn, class R, class... A>
R call(void* extra, A... args) {
  return stored<Fn>(extra)(std::forward<A>(args)...);
}

template <class Fn>
void clear(void* extra) {
  if constexpr (fits_inline<Fn>) {
    std::launder(static_cast<Fn*>(extra))->~Fn();
  } else {
    delete *static_cast<Fn**>(extra);
  }
}

// A text argument of a posted call: the characters are copied (a null text stays null), since
// the caller's text may be gone by the time the call runs.
class text_copy_t {
 public:
  explicit text_copy_t(const char* text) : null_(text == nullptr), text_(text ? text : "") {}
  char* get() { return null_ ? nullptr : text_.data(); }

 private:
  bool null_;
  std::string text_;
};

template <class A>
inline constexpr bool is_text =
    std::is_same_v<std::decay_t<A>, const char*> || std::is_same_v<std::decay_t<A>, char*>;

// What a posted call keeps of an argument of type A: a copy of its text, or its value.
template <class A>
using stored_t = std::conditional_t<is_text<A>, text_copy_t, std::decay_t<A>>;

// The kept argument handed on as an A.
template <class A, class V>
decltype(auto) pass_as(V& value) {
  if constexpr (is_text<A>) {
    return value.get();
  } else if constexpr (std::is_rvalue_reference_v<A>) {
    return std::move(value);
  } else {
    return (value);
  }
}

}  // namespace callback_detail

// Constructs the callable in the extra area (or a box) of an unbound callback and binds the
// trampolines that call it (extra first, then A...) and destroy it.
template <class R, class... A, class F>
callback_m* bind_functor(callback_m* callback, F&& function) {
  using Fn = std::decay_t<F>;
  void* extra = callback_get_extra(callback);
  if constexpr (callback_detail::fits_inline<Fn>) {
    ::new (extra) Fn(std::forward<F>(function));
  } else {
    *static_cast<Fn**>(extra) = new Fn(std::forward<F>(function));
  }
  callback_bind_func_call(callback, reinterpret_cast<void*>(&callback_detail::call<Fn, R, A...>));
  callback_bind_func_clr(callback, reinterpret_cast<void*>(&callback_detail::clear<Fn>));
  return callback;
}

template <class Signature>
class callback_t;

template <class R, class... A>
class callback_t<R(A...)> {
 public:
  using call_f = R (*)(void*, A...);

  callback_t() = default;
  // Takes over a reference the caller owns.
  explicit callback_t(callback_m* adopted) noexcept : callback_(adopted) {}
  callback_t(const callback_t& other) noexcept : callback_(other.callback_) {
    if (callback_) callback_retain(callback_);
  }
  callback_t(callback_t&& other) noexcept : callback_(std::exchange(other.callback_, nullptr)) {}
  callback_t& operator=(callback_t other) noexcept {
    std::swap(callback_, other.callback_);
    return *this;
  }
  ~callback_t() { reset(); }

  // Adds a reference to a callback someone else owns.
  static callback_t retained(callback_m* callback) {
    if (callback) callback_retain(callback);
    return callback_t(callback);
  }

  // A new callback holding the callable.
  template <class F>
  static callback_t bind(F&& function) {
    callback_m* callback = callback_create();
    if (!callback) throw std::bad_alloc();
    try {
      bind_functor<R, A...>(callback, std::forward<F>(function));
    } catch (...) {
      callback_release(callback);
      throw;
    }
    return callback_t(callback);
  }

  // A new callback holding the callable that runs on the strand object (retained).
  template <class F>
  static callback_t bind_on(void* strand, F&& function) {
    callback_t callback = bind(std::forward<F>(function));
    callback.set_strand(strand);
    return callback;
  }

  // Calls the bound function directly on this thread, whatever strand the callback carries
  // (see invoke for the rule nexa's services follow). An unbound callback returns R's zero
  // value.
  R operator()(A... args) const {
    // The record's layout is fixed, so the fields are read here rather than through
    // callback_get_call and callback_get_extra: the same values without two calls into nexa.
    const auto call = callback_ ? reinterpret_cast<call_f>(callback_->call) : nullptr;
    if (!call) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return call(static_cast<void*>(callback_->extra), std::forward<A>(args)...);
  }

  // The invoke rule with arguments. A callback that carries a strand is posted to it with
  // copies of the arguments (values such as records are copied, texts are copied character by
  // character) that live until the call has run, and invoke returns at once; any other is
  // called now on this thread. An unbound callback, or one reset before its posted call runs,
  // calls nothing. A result is dropped.
  void invoke(A... args) const {
    callback_m* callback = callback_;
    if (!callback) return;
    if (void* strand = callback->strand) {
      post_invoke(strand, std::forward<A>(args)...);
      return;
    }
    if (const auto call = reinterpret_cast<call_f>(callback->call)) {
      call(static_cast<void*>(callback->extra), std::forward<A>(args)...);
    }
  }

  // Replaces the strand the callback carries (retained; null drops it).
  void set_strand(void* strand) const {
    if (callback_) callback_set_strand(callback_, strand);
  }
  void* strand() const { return callback_ ? callback_get_strand(callback_) : nullptr; }
  callback_m* get() const { return callback_; }
  callback_m* detach() { return std::exchange(callback_, nullptr); }
  explicit operator bool() const { return callback_ != nullptr; }
  void reset() {
    if (callback_m* callback = std::exchange(callback_, nullptr)) callback_release(callback);
  }

 private:
  template <class... V>
  void post_invoke(void* strand, V&&... args) const {
    // The posted call carries no strand and keeps this callback alive until it has run; it
    // calls the call pointer it finds then, so a reset in between cancels it.
    auto posted = callback_t<void()>::bind(
        [target = *this,
         values = std::tuple<callback_detail::stored_t<A>...>(std::forward<V>(args)...)]() mutable {
          const auto call = reinterpret_cast<call_f>(target.callback_->call);
          if (!call) return;
          std::apply(
              [&](auto&... kept) {
                call(static_cast<void*>(target.callback_->extra),
                     callback_detail::pass_as<A>(kept)...);
              },
              values);
        });
    strand_post(strand, posted.get());
  }

  template <class Signature>
  friend class callback_t;

  callback_m* callback_ = nullptr;
};

// Runs function() later on the strand object.
template <class F>
void post_to_strand(void* strand, F&& function) {
  auto callback = callback_t<void()>::bind(std::forward<F>(function));
  strand_post(strand, callback.get());
}

}  // namespace nexa
