#pragma once
// The results of utility's component operations: one family for every component of the
// plug-in. Boolean operations return one byte instead.
#include <cstdint>

namespace utility::status {

inline constexpr std::int32_t ok = 0;
// No open file, already open, implementation missing or not creatable.
inline constexpr std::int32_t not_ready = 0x20B00001;
// Bad argument or rejected input.
inline constexpr std::int32_t bad_argument = 0x20B00002;
inline constexpr std::int32_t not_a_recording = 0x20B00003;
// The file cannot be opened (readers), or the recorder is not open.
inline constexpr std::int32_t cannot_open = 0x20B00004;
// A header, magic or index read came short.
inline constexpr std::int32_t short_read = 0x20B00005;
inline constexpr std::int32_t cannot_create = 0x20B0000B;
inline constexpr std::int32_t started_twice = 0x20B00010;
// No answer to the heartbeat (reported through the push service's callback).
inline constexpr std::int32_t no_heartbeat = 0x20B00011;

}  // namespace utility::status
