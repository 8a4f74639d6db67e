// Frames written by the recorder come back from the plug-in's players and from the
// converter's reader with the same types (as each maps them), times and payloads.
#include <gtest/gtest.h>

#include "converter/core/rkv_file_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/utility/media/playback_client.h"
#include "tests/utility/media/reader_support.h"
#include "tests/utility/media/recorder_client.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;

struct Sent {
  std::int16_t type;
  std::uint32_t stored;  // as the recording keeps it
  std::int32_t played;   // as a player reports it
  std::uint64_t rel;
  rectest::Bytes payload;
};

// 12 s of a camera's frames: key frames with their runs, delta frames, frames of types 5 and
// 6, payloads of every padding and a few larger than a player's read window half.
std::vector<Sent> camera_frames() {
  std::vector<Sent> frames;
  bool key_seen = false;
  for (std::uint64_t i = 0; i * 40 <= 12000; ++i) {
    std::int16_t type = 0;
    if (i % 50 == 0 || i % 50 == 1) type = 1;
    else if (i % 17 == 3) type = 5;
    else if (i % 23 == 4) type = 6;
    std::uint32_t stored = static_cast<std::uint32_t>(type);
    if (type == 1) stored = key_seen ? 2 : 1;
    if (type == 0) key_seen = false;
    if (type == 1) key_seen = true;
    const std::int32_t played = type == 1 ? 1 : (type == 5 || type == 6) ? 2 : 0;
    const auto length = static_cast<std::size_t>(i % 97 == 5 ? 1'200'001 + i : 200 + (i * 37) % 3001);
    frames.push_back({type, stored, played, i * 40,
                      rkvtools::make_payload(length, static_cast<std::uint8_t>(i))});
  }
  return frames;
}

TEST(RecordRoundTrip, PlayersAndTheConverterReadBackWhatWasRecorded) {
  testsupport::TempDir dir;
  const auto path = dir / "cam.rkv";
  const auto frames = camera_frames();
  constexpr std::uint64_t kBase = 1527000000000ull;
  {
    rectest::Recorder rec;
    ASSERT_EQ(rec.open(path.string()), status::ok);
    for (const Sent& f : frames) ASSERT_EQ(rec.write(f.type, kBase + f.rel, f.payload), status::ok);
    ASSERT_EQ(rec.close(), status::ok);
  }

  // The converter's reader: every frame, stored types, times and payloads.
  CRKVFileReader converter;
  ASSERT_TRUE(converter.OpenRKVFile(path));
  EXPECT_EQ(converter.version(), 3);
  EXPECT_EQ(+converter.head_v3().start_time, kBase);
  std::size_t n = 0;
  for (RkvFrame got; converter.ReadFrame(got); ++n) {
    ASSERT_LT(n, frames.size());
    SCOPED_TRACE(n);
    EXPECT_EQ(got.frame_type, frames[n].stored);
    EXPECT_EQ(got.timestamp_low | (std::uint64_t(got.timestamp_high) << 32), frames[n].rel);
    ASSERT_EQ(rectest::Bytes(got.payload.get(), got.payload.get() + got.length), frames[n].payload);
  }
  EXPECT_EQ(n, frames.size());

  // The players: types as they report them, times and payloads (with the record's padding).
  // The last frame lies exactly at the recording's end time and is played too.
  auto opened = utilitytest::open_recording(path.string());
  ASSERT_NE(opened.reader, nullptr) << std::hex << opened.error;
  EXPECT_EQ(opened.info.version, 3);
  EXPECT_EQ(opened.info.duration, frames.back().rel);
  const auto played = utilitytest::read_all(*opened.reader, 3, true);
  ASSERT_EQ(played.size(), frames.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played[i].type, frames[i].played);
    EXPECT_EQ(played[i].time, frames[i].rel);
    ASSERT_EQ(played[i].length, std::int32_t(frames[i].payload.size()));
    ASSERT_TRUE(std::equal(frames[i].payload.begin(), frames[i].payload.end(), played[i].payload.begin()));
  }

  // The playback component in pull mode hands out the same frames through its table.
  utilitytest::player_t player;
  utilitytest::opened_file_t info;
  ASSERT_EQ(player.open(path.string(), utilitytest::kPull, &info), status::ok);
  EXPECT_EQ(info.version, 3);
  EXPECT_EQ(info.duration, frames.back().rel);
  std::size_t pulled = 0;
  playback_frame_info_ pulled_record{};
  while (pulled < frames.size() && player.read_frame(&pulled_record)) {
    SCOPED_TRACE(pulled);
    const Sent& f = frames[pulled++];
    EXPECT_EQ(+pulled_record.type, f.played);
    EXPECT_EQ(+pulled_record.time, f.rel);
    EXPECT_EQ(+pulled_record.length, std::int32_t(f.payload.size()));
    EXPECT_TRUE(pulled_record.data && std::equal(f.payload.begin(), f.payload.end(), pulled_record.data));
    mem_free(pulled_record.data);
  }
  EXPECT_EQ(pulled, frames.size());
  EXPECT_EQ(player.close(), status::ok);

  // Seeking through the index lands where the recorder's entries point: the key frame record
  // of each interval (one key frame every 2 s).
  const auto file = rectest::parse_v3(path);
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.index.size(), 5u);
  for (double percent : {0.0, 30.0, 55.0, 90.0}) {
    SCOPED_TRACE(percent);
    auto reader = utilitytest::open_recording(path.string());
    ASSERT_NE(reader.reader, nullptr);
    ASSERT_TRUE(reader.reader->seek_percent(percent));
    const auto t = static_cast<std::uint64_t>(double(frames.back().rel) * percent / 100.0);
    const std::uint32_t entry = file.index[static_cast<std::size_t>(std::min<std::uint64_t>(t / 3000, file.index.size() - 1))];
    playback_frame_info_ record{};
    ASSERT_TRUE(reader.reader->read_next(&record, false));
    const auto at = std::find_if(file.records.begin(), file.records.end(),
                                 [&](const auto& r) { return r.offset == entry; });
    ASSERT_NE(at, file.records.end());
    EXPECT_EQ(+at->head.frame_type, 1u);
    EXPECT_EQ(+record.time, +at->head.timestamp);
  }
}

}  // namespace
