#pragma once
// How long the playback thread waits before showing a video frame.
#include <cstdint>

namespace utility {

inline constexpr std::int32_t kLongestFrameWaitMs = 1000;

// The wait, in milliseconds, for a frame at time after one shown at last_time: the gap
// divided by a positive speed, or multiplied by minus a speed of 0 or below (so -2 plays at
// half speed and 0 without waits). Worked out on the low 32 bits of the gap as a signed
// number; a wait below 0 or above one second is no wait, so a gap in the recording (or a
// frame out of order) is not waited for.
constexpr std::int32_t frame_wait_ms(std::uint64_t time, std::uint64_t last_time,
                                     std::int32_t speed) {
  const auto gap = static_cast<std::int32_t>(static_cast<std::uint32_t>(time - last_time));
  const std::int64_t wait = speed > 0 ? gap / speed : static_cast<std::int64_t>(gap) * -speed;
  return wait < 0 || wait > kLongestFrameWaitMs ? 0 : static_cast<std::int32_t>(wait);
}

}  // namespace utility
