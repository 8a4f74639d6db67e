/*
 * Turns frame times into a rate. The median interval sets what counts as regular, only regular
 * intervals are averaged, and the result is snapped to a whole rate or reduced to a fraction that
 * fits in 32 bits.
 */
#include "converter/core/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::string FrameRate::text() const {
  return seconds == 1 ? std::to_string(frames) : std::to_string(frames) + "/" + std::to_string(seconds);
}

FrameRate frame_rate_of(const std::vector<std::uint64_t>& times_ms) {
  std::vector<std::uint64_t> intervals;
  for (std::size_t i = 1; i < times_ms.size(); ++i) {
    if (times_ms[i] > times_ms[i - 1]) intervals.push_back(times_ms[i] - times_ms[i - 1]);
  }
  if (intervals.empty()) return {};
  std::vector<std::uint64_t> sorted = intervals;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const std::uint64_t median = sorted[sorted.size() / 2];

  std::uint64_t count = 0, span = 0;
  for (const std::uint64_t interval : intervals) {
    // Times 0, 33, 67, 100, 200 give intervals 33, 34, 33, 100 and a median of 34. The 100 fails
    // 200 < 102, so 3 frames over 100 ms give 30. The median itself always passes, so span is
    // never zero.
    if (interval * 2 < median * 3) {
      ++count;
      span += interval;
    }
  }
  const double rate = 1000.0 * static_cast<double>(count) / static_cast<double>(span);
  if (rate < 0.1 || rate > 240.0) return {};
  // A rate within 1 % of a whole number is that number.
  const double whole = std::round(rate);
  if (whole >= 1.0 && std::fabs(rate - whole) <= whole * 0.01) return {static_cast<std::int64_t>(whole), 1};
  // A rate of 12.5 (2 intervals over 160 ms) is not within 1 % of 13, so 2000/160 reduces by 80 to
  // 25/2.
  std::uint64_t frames = count * 1000, seconds = span;
  const std::uint64_t divisor = std::gcd(frames, seconds);
  frames /= divisor;
  seconds /= divisor;
  // Containers keep a rate as two 32-bit numbers.
  while (frames > 0x7FFFFFFF || seconds > 0x7FFFFFFF) {
    frames = (frames + 1) / 2;
    seconds = (seconds + 1) / 2;
  }
  return {static_cast<std::int64_t>(frames), static_cast<std::int64_t>(seconds)};
}
