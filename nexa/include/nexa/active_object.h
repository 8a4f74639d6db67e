#pragma once
// A strand-bound object: everything it posts runs on one strand of the shared pool, so its
// state needs no lock. Derived is the object class (a bio_base_t, whose retain and release
// keep it alive until the calls it posted have run).
#include <atomic>
#include <cstdint>
#include <tuple>
#include <utility>

#include "nexa/callback_holder.h"
#include "nexa/ref.h"
#include "nexa/types/strand.h"

namespace nexa {

template <class Derived>
class active_object_tt {
 public:
  active_object_tt() = default;
  active_object_tt(const active_object_tt&) = delete;
  active_object_tt& operator=(const active_object_tt&) = delete;

  // The object's strand, created on first need; null only when the strand type is missing.
  // Threads that meet the first need together all get the one strand that was stored first.
  void* strand() {
    if (void* current = strand_.load(std::memory_order_acquire)) return current;
    strand_holder_t made = strand_holder_t::create();
    if (!made) return nullptr;
    void* expected = nullptr;
    if (strand_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
      return made.detach();
    }
    return expected;  // another thread's strand won; ours is released here
  }

  // Shares another strand (retained) instead of owning a new one; call it before the first
  // post, from the thread that set the object up.
  void use_strand(void* strand) {
    void* adopted = strand_holder_t::retained(strand).detach();
    if (void* old = strand_.exchange(adopted, std::memory_order_acq_rel)) {
      strand_holder_t::release_object(old);
    }
  }

  bool running_in_strand() const {
    void* current = strand_.load(std::memory_order_acquire);
    return current && strand_running_in_this_thread(current);
  }

  // Runs function() later on the strand.
  template <class F>
  void post(F&& function) {
    post_to_strand(strand(), std::forward<F>(function));
  }

  // Runs (self->*member)(args...) later on the strand, with copies of the arguments (texts
  // copied character by character). The object is retained until the call has run, or until
  // the posted call is dropped unrun (a stopped pool).
  template <class... M, class... A>
  void post_call(void (Derived::*member)(M...), A&&... args) {
    post([self = retained_t::retain(static_cast<Derived*>(this)), member,
          bound = std::tuple<callback_detail::stored_t<M>...>(std::forward<A>(args)...)]() mutable {
      Derived* object = self.get();
      std::apply(
          [object, member](auto&... values) {
            (object->*member)(callback_detail::pass_as<M>(values)...);
          },
          bound);
    });
  }

 protected:
  ~active_object_tt() {
    if (void* current = strand_.exchange(nullptr)) strand_holder_t::release_object(current);
  }

 private:
  // One reference on the object, moved along with the posted call and released with it.
  using retained_t = ref_t<Derived>;

  std::atomic<void*> strand_{nullptr};
};

}  // namespace nexa
