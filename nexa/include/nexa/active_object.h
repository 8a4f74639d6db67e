#pragma once
// A strand-bound object: everything it posts runs on one strand of the shared pool, so its
// state needs no lock. Derived is the object class (a bio_base_t, whose retain and release
// keep it alive until the calls it posted have run).
#include <cstdint>
#include <tuple>
#include <utility>

#include "nexa/callback_holder.h"
#include "nexa/object_holder.h"
#include "nexa/strand.h"

namespace nexa {

inline type_binding_t active_object_strand_type{NEXA_STRAND_UID};

template <class Derived>
class active_object_tt {
 public:
  using strand_holder_t = object_holder_t<active_object_strand_type, 3>;

  active_object_tt() = default;
  active_object_tt(const active_object_tt&) = delete;
  active_object_tt& operator=(const active_object_tt&) = delete;

  // The object's strand, created on first need; null only when the strand type is missing.
  void* strand() {
    if (!strand_) strand_ = strand_holder_t::create();
    return strand_.get();
  }

  // Shares another strand (retained) instead of owning a new one; call before the first post.
  void use_strand(void* strand) {
    strand_holder_t adopted(strand);
    strand_ = adopted;  // the copy retains
    adopted.detach();   // the caller keeps its own reference
  }

  bool running_in_strand() {
    return strand_ && strand_running_in_this_thread(strand_.get());
  }

  // Runs function() later on the strand.
  template <class F>
  void post(F&& function) {
    auto callback = callback_t<void()>::bind(std::forward<F>(function));
    slot<void (*)(void*, callback_m*)>(active_object_strand_type.get(), 0)(strand(),
                                                                          callback.get());
  }

  // Runs (self->*member)(args...) later on the strand. The object is retained until the call
  // has run, or until the posted call is dropped unrun (a stopped pool).
  template <class... M, class... A>
  void post_call(void (Derived::*member)(M...), A&&... args) {
    post([self = retained_t(static_cast<Derived*>(this)), member,
          bound = std::make_tuple(std::forward<A>(args)...)]() mutable {
      Derived* object = self.get();
      std::apply([object, member](auto&... values) { (object->*member)(values...); }, bound);
    });
  }

 protected:
  ~active_object_tt() = default;

 private:
  // One reference on the object, moved along with the posted call and released with it.
  class retained_t {
   public:
    explicit retained_t(Derived* object) : object_(object) { object_->retain(); }
    retained_t(retained_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    retained_t(const retained_t&) = delete;
    retained_t& operator=(const retained_t&) = delete;
    retained_t& operator=(retained_t&&) = delete;
    ~retained_t() {
      if (object_) object_->release();
    }
    Derived* get() const { return object_; }

   private:
    Derived* object_;
  };

  strand_holder_t strand_;
};

}  // namespace nexa
