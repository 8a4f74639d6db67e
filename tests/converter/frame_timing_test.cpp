/*
 * Checks that frame_rate_of reads the rate from the regular spacing of millisecond stamps. One
 * long gap or doubled intervals from dropped frames leave it unchanged, a fractional rate comes
 * out as a ratio, and one frame, unchanging stamps or stamps going back all give 25.
 */
#include "converter/core/frame_timing.h"

#include <gtest/gtest.h>

namespace {

// Millisecond times as cameras stamp them: `count` frames at `intervals` (repeated in turn),
// with an extra `gap_ms` before frame `gap_at`.
std::vector<std::uint64_t> times(std::size_t count, std::vector<std::uint64_t> intervals, std::size_t gap_at = 0,
                                 std::uint64_t gap_ms = 0) {
  std::vector<std::uint64_t> out;
  std::uint64_t t = 1796119200000ull;
  for (std::size_t i = 0; i < count; ++i) {
    // Intervals repeat in turn from frame 1 on: {33, 33, 34} gives steps 33, 33, 34, 33, and so
    // on, an average of 33⅓ ms, which the cases expect to read as 30 fps.
    if (i > 0) t += intervals[(i - 1) % intervals.size()];
    if (i == gap_at && gap_ms > 0) t += gap_ms;
    out.push_back(t);
  }
  return out;
}

TEST(FrameTiming, RateOfTheRegularIntervals) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> times;
    std::string rate;
  };
  const Case cases[] = {
      {"25 fps", times(50, {40}), "25"},
      {"30 fps in whole milliseconds", times(90, {33, 33, 34}), "30"},
      {"10 fps with a 20 s gap", times(200, {100}, 100, 20000), "10"},
      {"25 fps with dropped frames", times(100, {40, 40, 40, 80}), "25"},
      {"7.5 fps", times(40, {133, 133, 134}), "15/2"},
      {"one frame", times(1, {40}), "25"},
      {"no time passes", std::vector<std::uint64_t>(10, 5), "25"},
      {"times going back", {400, 300, 200, 100}, "25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame_rate_of(c.times).text(), c.rate);
  }
}

}  // namespace
