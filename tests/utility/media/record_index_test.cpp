// The recorder's seek index rules and type mapping, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "utility/media/record_index.h"

namespace {

using utility::map_frame_type;
using utility::record_index_t;

struct Frame {
  std::int16_t type;
  std::uint64_t rel;
};

// Feeds frames as the recorder does (each record 100 bytes long) and returns the entries.
std::vector<std::uint32_t> index_of(const std::vector<Frame>& frames, std::uint64_t start) {
  record_index_t index;
  bool key_seen = false;
  std::uint32_t offset = 0;
  for (const Frame& f : frames) {
    std::uint32_t stored = 0;
    EXPECT_TRUE(map_frame_type(f.type, key_seen, stored));
    index.remember(stored, f.rel, offset);
    index.on_frame(start + f.rel, f.rel, offset);
    offset += 100;
  }
  return index.entries();
}

std::vector<Frame> every(std::int16_t type, std::uint64_t step, std::uint64_t from,
                         std::uint64_t until) {
  std::vector<Frame> out;
  for (std::uint64_t t = from; t <= until; t += step) out.push_back({type, t});
  return out;
}

TEST(RecordIndex, MapsTypesWithTheKeyRunState) {
  const std::int16_t inputs[] = {1, 1, 0, 1, 1, 5, 1, 6, 0, 1};
  const std::uint32_t stored[] = {1, 2, 0, 1, 2, 5, 2, 6, 0, 1};
  bool key_seen = false;
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    std::uint32_t got = 99;
    ASSERT_TRUE(map_frame_type(inputs[i], key_seen, got));
    EXPECT_EQ(got, stored[i]) << "frame " << i;
  }
  for (int value : {2, 3, 4, 7, 8, 9, -1, 32}) {
    const auto rejected = static_cast<std::int16_t>(value);
    std::uint32_t got = 99;
    bool seen = true;
    EXPECT_FALSE(map_frame_type(rejected, seen, got)) << rejected;
    EXPECT_TRUE(seen) << "a rejected type leaves the key run alone";
  }
}

TEST(RecordIndex, EntriesFollowTheSeekPointRules) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::uint64_t start;
    std::vector<std::uint32_t> entries;
  };
  // A key frame at 0, then delta frames every 40 ms for 10 s: four entries, all at the key.
  std::vector<Frame> key_then_delta{{1, 0}};
  for (Frame f : every(0, 40, 40, 10000)) key_then_delta.push_back(f);
  // Types 5 and 6 every 20 ms: 0, 0, then the frame that appends. The frame at 3000 ms is the
  // 151st (offset 15000), the one at 6000 ms the 301st (offset 30000).
  std::vector<Frame> others;
  for (std::uint64_t t = 0; t <= 9000; t += 20) others.push_back({t % 40 ? std::int16_t{6} : std::int16_t{5}, t});
  // A second key frame at 4000 ms: the interval from 3000 has it written since the previous
  // entry only from 6000 on.
  std::vector<Frame> two_keys{{1, 0}};
  for (Frame f : every(0, 500, 500, 3500)) two_keys.push_back(f);
  two_keys.push_back({1, 4000});  // offset 800
  for (Frame f : every(0, 500, 4500, 6500)) two_keys.push_back(f);
  // A gap with no frame: nothing is appended for the intervals the gap skips.
  const std::vector<Frame> gap{{1, 0}, {0, 100}, {0, 10000}, {0, 10100}};
  // A frame stamped before the one that appended the latest entry (presentation times of a
  // stream with B-frames) opens no interval of its own.
  const std::vector<Frame> late{{1, 0}, {0, 40}, {0, 3000}, {0, 2960}, {0, 3040}, {0, 6000}, {0, 5960}};

  const Case cases[] = {
      {"key then delta frames", key_then_delta, 1527000000000ull, {0, 0, 0, 0}},
      {"types 5 and 6 only", others, 1527000000000ull, {0, 0, 30000, 45000}},
      {"a later key frame", two_keys, 1527000000000ull, {0, 0, 800}},
      {"a long gap", gap, 1527000000000ull, {0, 0}},
      {"a late frame", late, 1527000000000ull, {0, 0, 0}},
      // A caller's clock starting at 0 still gets its first entry at the first frame, so that
      // entry k keeps standing for k x 3000 ms.
      {"clock from zero", key_then_delta, 0, {0, 0, 0, 0}},
      {"clock from 1 s", others, 1000, {0, 0, 30000, 45000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(index_of(c.frames, c.start), c.entries);
  }
}

TEST(RecordIndex, KnowsWhichFrameAppendedEachEntryAndDropsTheLast) {
  record_index_t index;
  const std::uint64_t start = 5000;
  index.remember(1, 0, 0);
  index.on_frame(start, 0, 0);
  index.remember(0, 3000, 700);
  index.on_frame(start + 3000, 3000, 700);
  index.remember(0, 3100, 800);
  EXPECT_FALSE(index.on_frame(start + 3100, 3100, 800));
  ASSERT_EQ(index.entries().size(), 2u);
  EXPECT_EQ(index.appended_by(0), 0u);
  EXPECT_EQ(index.appended_by(1), 700u);
  EXPECT_EQ(index.index_bytes(), 8u);
  index.keep_first(1);
  EXPECT_EQ(index.entries(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(index.index_bytes(), 4u);
}

}  // namespace
