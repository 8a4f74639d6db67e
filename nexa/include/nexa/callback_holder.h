#pragma once
// A client's handle on one callback_m, and the binding of a callable object into a callback.
// The callable lives in the callback's extra area for as long as the callback stays bound.
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "nexa/callback.h"

namespace nexa {

namespace callback_detail {

template <class F, class R, class... A>
R call(void* extra, A... args) {
  return (*static_cast<F*>(extra))(std::forward<A>(args)...);
}

template <class F>
void clear(void* extra) {
  static_cast<F*>(extra)->~F();
}

}  // namespace callback_detail

// Constructs the callable in the extra area of an unbound callback and binds the trampolines
// that call it (extra first, then A...) and destroy it.
template <class R, class... A, class F>
callback_m* bind_functor(callback_m* callback, F&& function) {
  using Fn = std::decay_t<F>;
  static_assert(sizeof(Fn) <= sizeof(callback_m::extra), "the callable must fit the extra area");
  static_assert(alignof(Fn) <= alignof(void*), "the extra area is aligned to a machine word");
  ::new (callback_get_extra(callback)) Fn(std::forward<F>(function));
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

  // Calls the bound function directly on this thread (its strand, if any, is the caller's
  // business: see strand()). An unbound callback returns R's zero value.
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

  void* strand() const { return callback_ ? callback_get_strand(callback_) : nullptr; }
  callback_m* get() const { return callback_; }
  callback_m* detach() { return std::exchange(callback_, nullptr); }
  explicit operator bool() const { return callback_ != nullptr; }
  void reset() {
    if (callback_m* callback = std::exchange(callback_, nullptr)) callback_release(callback);
  }

 private:
  callback_m* callback_ = nullptr;
};

}  // namespace nexa
