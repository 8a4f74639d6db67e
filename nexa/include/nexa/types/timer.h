#pragma once
// "uid.impl.nexa.timer": a one-shot timer on the shared I/O pool whose expiry invokes a
// callback by the invoke rule (on the callback's strand when it carries one).
#include <cstdint>

#include "nexa/callback.h"
#include "nexa/object_holder.h"

#define NEXA_TIMER_UID "uid.impl.nexa.timer"

namespace nexa {

namespace timer_type {
inline constexpr const char* uid = NEXA_TIMER_UID;
inline constexpr std::size_t self_slots = 2;
// Sets the expiry to now + ms (aborting a pending wait, whose callback is released uncalled)
// and queues a wait that holds one reference to the callback (which may be null).
inline constexpr slot_id_t<0, void(void*, std::int32_t, callback_m*)> wait{};
// Aborts every pending wait; the number aborted.
inline constexpr slot_id_t<1, std::intptr_t(void*)> cancel{};
inline type_binding_t binding{NEXA_TIMER_UID, type_binding_t::waits};
}  // namespace timer_type

class timer_holder_t : public object_holder_t<timer_type::binding, timer_type::self_slots> {
  using base_t = object_holder_t<timer_type::binding, timer_type::self_slots>;

 public:
  using base_t::base_t;
  timer_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static timer_holder_t create() { return base_t::create(); }

  void wait(std::int32_t milliseconds, callback_m* callback) const {
    call(timer_type::wait, milliseconds, callback);
  }
  std::intptr_t cancel() const { return call(timer_type::cancel); }
};

}  // namespace nexa
