// Completing a recording whose writing stopped part-way, at every kind of cut: inside the
// file header, inside a record header, inside a payload, right at a record's end.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_dir.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/media/record_index.h"
#include "utility/media/record_salvage.h"

namespace {

constexpr std::uint64_t kFirst = 90000;

struct Written {
  rkvtools::Bytes bytes;  // a never-completed recording: header, then the records
  utility::record_index_t index;
  std::vector<std::uint32_t> ends;  // frame area bytes at the end of each record
  rkv::RkVideoFileHead_V3 head{};
};

// 40 frames 500 ms apart, a key frame every fourth.
Written write_frames() {
  Written w;
  rkvtools::RecordingSpec plan;
  plan.version = 3;
  plan.seek_index = false;
  bool key_seen = false;
  std::uint32_t offset = 0;
  for (std::uint32_t i = 0; i < 40; ++i) {
    const auto input = static_cast<std::int16_t>(i % 4 == 0 ? 1 : 0);
    std::uint32_t stored = 0;
    utility::map_frame_type(input, key_seen, stored);
    const std::uint64_t rel = 500ull * i;
    w.index.remember(stored, rel, offset);
    w.index.on_frame(kFirst + rel, rel, offset);
    const std::size_t length = 300 + i * 7;
    plan.frames.push_back({stored, rel, rkvtools::make_payload(length, static_cast<std::uint8_t>(i)), {}});
    offset += static_cast<std::uint32_t>(16 + length + rkv::padding_after_payload_v3(std::uint32_t(length)));
    w.ends.push_back(offset);
  }
  w.bytes = rkvtools::build_recording(plan);
  std::memcpy(&w.head, w.bytes.data(), sizeof w.head);
  return w;
}

TEST(RecordSalvage, CutsBackToTheLastCompleteRecordAndCompletesTheFile) {
  const Written full = write_frames();
  struct Case {
    const char* name;
    std::size_t cut;    // bytes of the file left
    std::size_t kept;   // records expected to survive
  };
  const Case cases[] = {
      {"inside the file header", 100, 0},
      {"right after the file header", 224, 0},
      {"inside the first record header", 224 + 9, 0},
      {"inside a payload", 224 + full.ends[16] + 16 + 40, 17},
      {"inside a record header", 224 + full.ends[25] + 5, 26},
      {"at a record's end", 224 + full.ends[30], 31},
      {"nothing lost", full.bytes.size(), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto path = dir / "cam.rkv";
    ASSERT_TRUE(rkvtools::write_file(path, rkvtools::Bytes(full.bytes.begin(), full.bytes.begin() + std::ptrdiff_t(c.cut))));
    utility::record_index_t index = full.index;
    ASSERT_TRUE(utility::salvage_recording(path, full.head, index, kFirst));

    const auto file = rectest::parse_v3(path);
    ASSERT_TRUE(file.ok);
    ASSERT_EQ(file.records.size(), c.kept);
    EXPECT_STREQ(file.head.magic, "rkv v3.0");
    EXPECT_EQ(file.head.start_time, kFirst);
    const std::uint64_t last_rel = c.kept ? 500ull * (c.kept - 1) : 0;
    EXPECT_EQ(file.head.end_time, kFirst + last_rel);
    EXPECT_EQ(file.head.duration_seconds, last_rel / 1000);
    // Entries of the surviving frames only, each pointing at one of their key frames.
    EXPECT_EQ(file.index.size(), c.kept ? last_rel / 3000 + 1 : 0);
    for (std::uint32_t entry : file.index) {
      EXPECT_TRUE(std::any_of(file.records.begin(), file.records.end(),
                              [&](const auto& r) { return r.offset == entry && r.head.frame_type == 1; }));
    }
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      ASSERT_EQ(file.records[i].payload, rkvtools::make_payload(300 + i * 7, static_cast<std::uint8_t>(i)));
    }
  }
}

}  // namespace
