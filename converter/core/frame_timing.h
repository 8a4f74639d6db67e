#pragma once
// A recording's frame rate, told by the millisecond times of its frames. Cameras do not keep
// a constant rate: millisecond stamps of 30 fps alternate between 33 and 34 ms, and gaps or
// dropped frames leave longer intervals. The rate is that of the regular intervals (those
// shorter than one and a half times the median), so a gap does not slow it down.
#include <cstdint>
#include <string>
#include <vector>

struct FrameRate {
  std::int64_t frames = 25;  // frames per `seconds` seconds
  std::int64_t seconds = 1;

  // "25" or "1000/33", as ffmpeg takes a rate.
  std::string text() const;
};

// How many frame times, from the first, are enough to tell the rate.
inline constexpr std::size_t kRateSampleFrames = 250;

// The rate of the frames whose times (in recording order) are given; 25 frames per second when
// they say nothing usable (fewer than two frames, no interval, a rate outside 0.1 to 240).
FrameRate frame_rate_of(const std::vector<std::uint64_t>& times_ms);
