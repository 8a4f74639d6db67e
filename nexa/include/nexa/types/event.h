#pragma once
// "uid.impl.nexa.ipc.event2": an unnamed auto-reset event with a timed wait.
#include <cstdint>

#include "nexa/object_holder.h"

#define NEXA_EVENT_UID "uid.impl.nexa.ipc.event2"

namespace nexa {

namespace event_type {
inline constexpr const char* uid = NEXA_EVENT_UID;
inline constexpr std::size_t self_slots = 3;
inline constexpr std::int32_t wait_forever = -1;
inline constexpr std::int32_t wait_signalled = 0;  // also a failed wait
inline constexpr std::int32_t wait_timed_out = 1;
inline constexpr std::int32_t wait_no_event = -1;   // the system gave no event
// One of the wait_ answers above; a signal is consumed.
inline constexpr slot_id_t<0, std::int32_t(void*, std::int32_t)> wait{};
// 1 when the system signalled (or cleared) the event, 0 when it failed or there is no event.
inline constexpr slot_id_t<1, std::uint8_t(void*)> set{};
inline constexpr slot_id_t<2, std::uint8_t(void*)> reset{};
inline type_binding_t binding{NEXA_EVENT_UID, type_binding_t::waits};
}  // namespace event_type

class event_holder_t : public object_holder_t<event_type::binding, event_type::self_slots> {
  using base_t = object_holder_t<event_type::binding, event_type::self_slots>;

 public:
  using base_t::base_t;
  event_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static event_holder_t create() { return base_t::create(); }

  std::int32_t wait(std::int32_t milliseconds) const { return call(event_type::wait, milliseconds); }
  bool set() const { return call(event_type::set) != 0; }
  bool reset_signal() const { return call(event_type::reset) != 0; }
};

}  // namespace nexa
