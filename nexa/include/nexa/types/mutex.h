#pragma once
// "uid.impl.nexa.ipc.mutex": a recursive mutex for the threads of one process.
#include <cstdint>

#include "nexa/object_holder.h"

#define NEXA_MUTEX_UID "uid.impl.nexa.ipc.mutex"

namespace nexa {

namespace mutex_type {
inline constexpr const char* uid = NEXA_MUTEX_UID;
inline constexpr std::size_t self_slots = 3;
inline constexpr slot_id_t<0, void(void*)> lock{};
// 1 when the calling thread now owns the mutex (it already did, or it was free).
inline constexpr slot_id_t<1, std::uint8_t(void*)> try_lock{};
inline constexpr slot_id_t<2, void(void*)> unlock{};
inline type_binding_t binding{NEXA_MUTEX_UID, type_binding_t::waits};
}  // namespace mutex_type

// Also a BasicLockable, so std::lock_guard and std::unique_lock take it.
class mutex_holder_t : public object_holder_t<mutex_type::binding, mutex_type::self_slots> {
  using base_t = object_holder_t<mutex_type::binding, mutex_type::self_slots>;

 public:
  using base_t::base_t;
  mutex_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static mutex_holder_t create() { return base_t::create(); }

  void lock() const { call(mutex_type::lock); }
  bool try_lock() const { return call(mutex_type::try_lock) != 0; }
  void unlock() const { call(mutex_type::unlock); }
};

}  // namespace nexa
