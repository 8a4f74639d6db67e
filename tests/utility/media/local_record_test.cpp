// "uid.impl.utility.local_record" through its table: the bytes it writes, its index, its
// refusals and its life cycle.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/utility/media/recorder_client.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;
using rectest::Recorder;
using rkvtools::make_payload;

constexpr std::uint64_t kBase = 1527000000000ull;

TEST(LocalRecord, WritesHeaderRecordsPaddingAndIndexAsLaidOut) {
  testsupport::TempDir dir;
  const auto path = dir / "cam.rkv";
  auto params = rectest::params_for(path.string());
  for (std::uint32_t k = 0; k < 7; ++k) params.stream_params[k] = 100 + k;
  params.extra_value = 0xA5A5F00D;
  std::memset(params.text_1, 'x', sizeof params.text_1);  // fills the field: no terminator
  std::strcpy(params.text_2, "front door");

  Recorder rec;
  ASSERT_EQ(rec.open(params), status::ok);
  EXPECT_EQ(rec.set_params_a(1, 2, 3, 4), status::ok);
  EXPECT_EQ(rec.set_params_b(6, 7, 5), status::ok);
  const std::int16_t types[] = {1, 1, 0, 1, 1};
  const std::size_t lengths[] = {5, 8, 9, 4, 1};
  std::vector<rectest::Bytes> payloads;
  std::uint32_t seconds = 99;
  for (std::size_t i = 0; i < 5; ++i) {
    payloads.push_back(make_payload(lengths[i], static_cast<std::uint8_t>(i)));
    ASSERT_EQ(rec.write(types[i], kBase + 40 * i, payloads[i], &seconds), status::ok);
  }
  EXPECT_EQ(seconds, 0u);
  ASSERT_EQ(rec.close(), status::ok);

  const auto file = rectest::parse_v3(path);
  ASSERT_TRUE(file.ok);
  EXPECT_STREQ(file.head.magic, "rkv v3.0");
  EXPECT_EQ(+file.head.head_size, 224u);
  const std::uint32_t params_got[] = {file.head.stream_param_1, file.head.stream_param_2,
                                      file.head.stream_param_3, file.head.stream_param_4,
                                      file.head.stream_param_5, file.head.stream_param_6,
                                      file.head.stream_param_7};
  for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(params_got[k], k + 1) << "stream_param_" << k + 1;
  EXPECT_EQ(+file.head.extra_value, 0xA5A5F00Du);
  EXPECT_EQ(rectest::field_text(file.head.text_1), std::string(68, 'x'));
  EXPECT_EQ(rectest::field_text(file.head.text_2), "front door");
  EXPECT_EQ(+file.head.start_time, kBase);
  EXPECT_EQ(+file.head.end_time, kBase + 160);
  EXPECT_EQ(+file.head.duration_seconds, 0u);

  const std::uint32_t stored[] = {1, 2, 0, 1, 2};
  ASSERT_EQ(file.records.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& r = file.records[i];
    EXPECT_EQ(+r.head.frame_type, stored[i]);
    EXPECT_EQ(+r.head.timestamp, 40 * i);
    EXPECT_EQ(+r.head.length, lengths[i]);
    EXPECT_EQ(r.payload, payloads[i]);
    EXPECT_EQ(r.padding, rectest::Bytes((4 - lengths[i] % 4) % 4, 0));
  }
  EXPECT_EQ(file.index, std::vector<std::uint32_t>{0});
}

// The seek index of whole recordings, frame by frame as a camera sends them.
TEST(LocalRecord, IndexMatchesTheWorkedExamples) {
  struct Case {
    const char* name;
    std::int16_t first_type;
    std::int16_t other_type_even, other_type_odd;
    std::uint64_t step, until;
    // The index holds, per entry, the time of the record it must point at (-1: the area start).
    std::vector<std::int64_t> entry_times;
  };
  const Case cases[] = {
      {"key frame, then delta frames for 10 s", 1, 0, 0, 40, 10000, {0, 0, 0, 0}},
      {"types 5 and 6 every 20 ms", 5, 5, 6, 20, 9000, {-1, -1, 6000, 9000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto path = dir / "cam.rkv";
    Recorder rec;
    ASSERT_EQ(rec.open(path.string()), status::ok);
    std::uint64_t n = 0;
    for (std::uint64_t t = 0; t <= c.until; t += c.step, ++n) {
      const std::int16_t type = t == 0 ? c.first_type : (n % 2 ? c.other_type_odd : c.other_type_even);
      ASSERT_EQ(rec.write(type, kBase + t, make_payload(100 + static_cast<std::size_t>(n % 7), 1)), status::ok);
    }
    ASSERT_EQ(rec.close(), status::ok);
    const auto file = rectest::parse_v3(path);
    ASSERT_TRUE(file.ok);
    std::vector<std::uint32_t> expected;
    for (std::int64_t time : c.entry_times) {
      std::uint32_t offset = 0;
      for (const auto& r : file.records) {
        if (time >= 0 && r.head.timestamp == std::uint64_t(time)) offset = r.offset;
      }
      expected.push_back(offset);
    }
    EXPECT_EQ(file.index, expected);
    if (c.first_type == 5) {
      EXPECT_NE(expected[2], 0u);
    }
  }
}

TEST(LocalRecord, RefusesFramesItMustNotWriteAndChangesNothing) {
  testsupport::TempDir dir;
  const auto path = dir / "cam.rkv";
  const auto payload = make_payload(64, 3);
  Recorder rec;
  ASSERT_EQ(rec.open(path.string()), status::ok);
  ASSERT_EQ(rec.write(1, kBase + 1000, payload), status::ok);
  ASSERT_EQ(rec.write(0, kBase + 3500, payload), status::ok);

  struct Case {
    const char* name;
    std::int16_t type;
    std::uint64_t ts;
    bool null_payload, null_frame, null_seconds;
    std::uint32_t length;
    std::int32_t status;
  };
  const Case cases[] = {
      {"type 2", 2, kBase + 4000, false, false, false, 64, status::bad_argument},
      {"type 9", 9, kBase + 4000, false, false, false, 64, status::bad_argument},
      {"type -1", -1, kBase + 4000, false, false, false, 64, status::bad_argument},
      {"before the first frame", 0, kBase + 999, false, false, false, 64, status::bad_argument},
      {"null payload", 0, kBase + 4000, true, false, false, 64, status::bad_argument},
      {"null frame", 0, kBase + 4000, false, true, false, 64, status::bad_argument},
      {"null seconds", 0, kBase + 4000, false, false, true, 64, status::bad_argument},
      {"empty payload", 0, kBase + 4000, false, false, false, 0, status::bad_argument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = rectest::frame(c.type, c.ts, payload);
    f.length = c.length;
    if (c.null_payload) f.payload = nullptr;
    std::uint32_t seconds = 77;
    EXPECT_EQ(rec.write(c.null_frame ? nullptr : &f, c.null_seconds ? nullptr : &seconds), c.status);
    if (!c.null_frame && !c.null_seconds && !c.null_payload) {
      EXPECT_EQ(seconds, 2u) << "the length recorded so far";
    }
  }
  // An equal timestamp is no earlier: written at rel 0, and the end time stays at the latest
  // frame's.
  ASSERT_EQ(rec.write(1, kBase + 1000, payload), status::ok);
  ASSERT_EQ(rec.close(), status::ok);

  const auto file = rectest::parse_v3(path);
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.records.size(), 3u);
  EXPECT_EQ(+file.records[2].head.timestamp, 0u);
  EXPECT_EQ(+file.records[2].head.frame_type, 1u) << "the delta frame ended the key run";
  EXPECT_EQ(+file.head.end_time, kBase + 3500);
  EXPECT_EQ(+file.head.duration_seconds, 2u);
}

TEST(LocalRecord, AnswersEachCallInTheWrongStateWithItsCode) {
  testsupport::TempDir dir;
  Recorder rec;
  std::uint32_t seconds = 5;
  EXPECT_EQ(rec.write(1, kBase, make_payload(8, 1), &seconds), status::cannot_open);
  EXPECT_EQ(seconds, 0u);
  EXPECT_EQ(rec.close(), status::not_ready);
  EXPECT_EQ(rec.set_params_a(1, 2, 3, 4), status::not_ready);
  EXPECT_EQ(rec.set_params_b(1, 2, 3), status::not_ready);
  EXPECT_EQ(rec.open((dir / "no such folder" / "cam.rkv").string()), status::cannot_create);
  EXPECT_EQ(rec.close(), status::not_ready) << "a failed open leaves the recorder closed";

  ASSERT_EQ(rec.open((dir / "cam.rkv").string()), status::ok);
  EXPECT_EQ(rec.open((dir / "other.rkv").string()), status::not_ready);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.rkv"));
  ASSERT_EQ(rec.write(1, kBase, make_payload(8, 1)), status::ok);
  EXPECT_EQ(rec.close(), status::ok);
  EXPECT_EQ(rec.close(), status::not_ready);
  seconds = 5;
  EXPECT_EQ(rec.write(1, kBase + 40, make_payload(8, 1), &seconds), status::cannot_open);
  EXPECT_EQ(seconds, 0u);
}

TEST(LocalRecord, ASecondOpenStartsAFreshRecording) {
  testsupport::TempDir dir;
  Recorder rec;
  ASSERT_EQ(rec.open((dir / "a.rkv").string()), status::ok);
  for (std::uint64_t t = 0; t <= 7000; t += 500) ASSERT_EQ(rec.write(1, kBase + t, make_payload(40, 1)), status::ok);
  ASSERT_EQ(rec.close(), status::ok);

  // The second camera clock starts far below the first one's.
  ASSERT_EQ(rec.open((dir / "b.rkv").string()), status::ok);
  std::uint32_t seconds = 99;
  ASSERT_EQ(rec.write(1, 5000, make_payload(40, 2), &seconds), status::ok);
  EXPECT_EQ(seconds, 0u);
  ASSERT_EQ(rec.write(0, 6000, make_payload(40, 2), &seconds), status::ok);
  ASSERT_EQ(rec.close(), status::ok);

  const auto b = rectest::parse_v3(dir / "b.rkv");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(+b.head.start_time, 5000u);
  EXPECT_EQ(+b.head.end_time, 6000u);
  EXPECT_EQ(+b.head.duration_seconds, 1u);
  ASSERT_EQ(b.records.size(), 2u);
  EXPECT_EQ(b.records[0].head.frame_type, 1u) << "the key run starts again";
  EXPECT_EQ(b.records[0].head.timestamp, 0u);
  EXPECT_EQ(b.records[1].head.timestamp, 1000u);
  EXPECT_EQ(b.index, std::vector<std::uint32_t>{0});

  const auto a = rectest::parse_v3(dir / "a.rkv");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.index.size(), 3u);
  EXPECT_EQ(+a.head.end_time, kBase + 7000);
}

TEST(LocalRecord, TheLastReleaseCompletesAnOpenRecordingAndAnEmptyOneIsHeaderAndTrailer) {
  testsupport::TempDir dir;
  {
    Recorder rec;
    ASSERT_EQ(rec.open((dir / "open.rkv").string()), status::ok);
    ASSERT_EQ(rec.write(1, kBase, make_payload(10, 1)), status::ok);
    ASSERT_EQ(rec.write(0, kBase + 2500, make_payload(10, 2)), status::ok);
    rec.release();
  }
  const auto released = rectest::parse_v3(dir / "open.rkv");
  ASSERT_TRUE(released.ok);
  EXPECT_EQ(released.records.size(), 2u);
  EXPECT_EQ(+released.head.end_time, kBase + 2500);

  Recorder rec;
  ASSERT_EQ(rec.open((dir / "empty.rkv").string()), status::ok);
  ASSERT_EQ(rec.close(), status::ok);
  const auto bytes = rectest::file_bytes(dir / "empty.rkv");
  ASSERT_EQ(bytes.size(), 228u);
  rkv::RkVideoFileHead_V3 head{};
  std::memcpy(&head, bytes.data(), sizeof head);
  EXPECT_EQ(+head.start_time, 0u);
  EXPECT_EQ(+head.end_time, 0u);
  EXPECT_EQ(rectest::Bytes(bytes.end() - 4, bytes.end()), rectest::Bytes(4, 0));
}

TEST(LocalRecord, FramesFromSeveralThreadsArriveWhole) {
  testsupport::TempDir dir;
  Recorder rec;
  ASSERT_EQ(rec.open((dir / "cam.rkv").string()), status::ok);
  ASSERT_EQ(rec.write(1, kBase, make_payload(16, 0)), status::ok);
  constexpr int kPerThread = 300;
  auto writer = [&](std::uint8_t seed) {
    for (int i = 0; i < kPerThread; ++i) {
      EXPECT_EQ(rec.write(0, kBase + 1 + std::uint64_t(i), make_payload(700 + seed, seed)), status::ok);
    }
  };
  std::thread a(writer, std::uint8_t{1}), b(writer, std::uint8_t{2});
  a.join();
  b.join();
  ASSERT_EQ(rec.close(), status::ok);
  const auto file = rectest::parse_v3(dir / "cam.rkv");
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.records.size(), 1u + 2 * kPerThread);
  for (std::size_t i = 1; i < file.records.size(); ++i) {
    const auto& r = file.records[i];
    const std::uint8_t seed = r.head.length == 701 ? 1 : 2;
    ASSERT_EQ(r.payload, make_payload(700 + seed, seed)) << "record " << i;
  }
}

}  // namespace
