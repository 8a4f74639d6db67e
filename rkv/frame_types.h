#pragma once
// The frame codes of version 3 recordings: how a writer stores a picture handed to it as a
// key picture (1) or another picture (0), and other frames (5, 6). Readers report stored 1
// and 2 as 1 (a key picture) and 5 and 6 as 2. Every writer of version 3 follows this rule.
#include <cstdint>

namespace rkv {

namespace stored_type {
inline constexpr std::uint32_t delta = 0;
inline constexpr std::uint32_t first_key = 1;  // the first key picture after other pictures
inline constexpr std::uint32_t key = 2;        // a later key picture of the same run
inline constexpr std::uint32_t other_5 = 5;
inline constexpr std::uint32_t other_6 = 6;
}  // namespace stored_type

// Maps a writer's input type (0 picture, 1 key picture, 5 and 6 other frames) to the stored
// code; false for a type a recording does not take. key_seen carries the state from frame to
// frame (a non-key picture clears it).
constexpr bool map_frame_type(std::int16_t input, bool& key_seen, std::uint32_t& stored) {
  switch (input) {
    case 0:
      key_seen = false;
      stored = stored_type::delta;
      return true;
    case 1:
      stored = key_seen ? stored_type::key : stored_type::first_key;
      key_seen = true;
      return true;
    case 5:
      stored = stored_type::other_5;
      return true;
    case 6:
      stored = stored_type::other_6;
      return true;
    default:
      return false;
  }
}

}  // namespace rkv
