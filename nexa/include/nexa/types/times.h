#pragma once
// "uid.impl.nexa.times": the stateless time service, used through its self table without an
// object. Time values are signed 64-bit seconds since 1970-01-01 UTC.
#include <cstdint>

#include "nexa/times.h"
#include "nexa/type_binding.h"
#include "nexa/type_tables.h"

namespace nexa {

namespace times_type {
inline constexpr const char* uid = NEXA_TIMES_UID;
inline constexpr std::size_t self_slots = 5;
// A new "YYYY-MM-DD hh:mm:ss" text in local time (free it with mem_free), or null.
inline constexpr slot_id_t<0, char*(std::int64_t)> format_time{};
// The local time a text of up to six numbers means, or -1.
inline constexpr slot_id_t<1, std::int64_t(const char*)> parse_time{};
// The low 32 bits of the current time value.
inline constexpr slot_id_t<2, std::int32_t()> now_seconds{};
inline constexpr slot_id_t<3, std::uint64_t()> now_milliseconds{};
inline constexpr slot_id_t<4, split_time_t(std::int64_t)> split_time{};
inline type_binding_t binding{NEXA_TIMES_UID, type_binding_t::waits};
}  // namespace times_type

// The service's operations. Each one fails (null, -1, 0 or a zero record) when the type is not
// registered after the binding's wait.
namespace times {

inline char* format_time(std::int64_t value) {
  vtbl_m* self = times_type::binding.table();
  return self ? times_type::format_time.of(self)(value) : nullptr;
}
inline std::int64_t parse_time(const char* text) {
  vtbl_m* self = times_type::binding.table();
  return self ? times_type::parse_time.of(self)(text) : -1;
}
inline std::int32_t now_seconds() {
  vtbl_m* self = times_type::binding.table();
  return self ? times_type::now_seconds.of(self)() : 0;
}
inline std::uint64_t now_milliseconds() {
  vtbl_m* self = times_type::binding.table();
  return self ? times_type::now_milliseconds.of(self)() : 0;
}
inline split_time_t split_time(std::int64_t value) {
  vtbl_m* self = times_type::binding.table();
  return self ? times_type::split_time.of(self)(value) : split_time_t{};
}

}  // namespace times
}  // namespace nexa
