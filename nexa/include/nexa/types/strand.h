#pragma once
// "uid.impl.nexa.strand": strand objects on the shared I/O pool. Work posted to one strand runs
// on a pool thread, one call at a time, in posting order. No Asio here: code that drives Asio
// itself includes nexa/strand.h.
#include <cstdint>

#include "nexa/callback.h"
#include "nexa/export.h"
#include "nexa/object_holder.h"

#define NEXA_STRAND_UID "uid.impl.nexa.strand"

// Whether the calling thread is running work of the strand object. Ask nexa rather than the raw
// strand's running_in_this_thread: Asio tracks running strands in per-module statics, which
// each Windows DLL has its own copy of, so only the module that runs the work can answer.
extern "C" NEXA_API bool strand_running_in_this_thread(void* strand);

namespace nexa {

namespace strand_type {
inline constexpr const char* uid = NEXA_STRAND_UID;
inline constexpr std::size_t self_slots = 3;
// Retains the callback and posts it; it runs by the invoke rule, then is released.
inline constexpr slot_id_t<0, void(void*, callback_m*)> post{};
// Type-wide: grows the shared pool to min(count, 2) threads; never shrinks it.
inline constexpr slot_id_t<1, void(std::int32_t)> set_threads_count{};
// Type-wide: waits for every strand object to go, then stops and destroys the shared pool. It
// also waits (up to 5 s) for the pools of strands let go from their own handlers to be stopped,
// which helper threads do: a program calls it before it exits, so none of them runs on then.
inline constexpr slot_id_t<2, void()> stop_service{};
// Not a waiting binding: nexa registers the type before any of its users can run.
inline type_binding_t binding{NEXA_STRAND_UID};
}  // namespace strand_type

class strand_holder_t : public object_holder_t<strand_type::binding, strand_type::self_slots> {
  using base_t = object_holder_t<strand_type::binding, strand_type::self_slots>;

 public:
  using base_t::base_t;
  strand_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static strand_holder_t create() { return base_t::create(); }
  static strand_holder_t retained(void* strand) { return base_t::retained(strand); }

  void post(callback_m* callback) const { call(strand_type::post, callback); }

  static void set_threads_count(std::int32_t count) {
    if (vtbl_m* self = strand_type::binding.get()) strand_type::set_threads_count.of(self)(count);
  }
  static void stop_service() {
    if (vtbl_m* self = strand_type::binding.get()) strand_type::stop_service.of(self)();
  }
};

// Posts a callback to a strand object (a raw pointer, as callbacks carry it).
inline void strand_post(void* strand, callback_m* callback) {
  if (vtbl_m* self = strand_type::binding.get()) strand_type::post.of(self)(strand, callback);
}

}  // namespace nexa
