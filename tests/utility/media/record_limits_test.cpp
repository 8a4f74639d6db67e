// The recorder's own class, for what its table cannot show cheaply: a frame area at the limit
// of the 32-bit index offsets, shown with the limit set low.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/utility/media/recorder_client.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/media/local_record.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;

TEST(LocalRecordLimits, AFrameThatWouldPassTheFrameAreaLimitIsRefused) {
  testsupport::TempDir dir;
  const auto path = dir / "cam.rkv";
  // Records of 100-byte payloads take 116 bytes: two fit exactly into 232.
  auto* rec = utility::local_record_t::create(std::uint64_t{232});
  ASSERT_EQ(rec->open(rectest::params_for(path.string())), status::ok);
  const auto payload = rkvtools::make_payload(100, 1);
  std::uint32_t seconds = 0;
  for (std::uint64_t t : {0u, 1000u}) {
    const auto f = rectest::frame(1, 5000 + t, payload);
    ASSERT_EQ(rec->write_frame(&f, &seconds), status::ok);
  }
  const auto beyond = rectest::frame(0, 7000, payload);
  EXPECT_EQ(rec->write_frame(&beyond, &seconds), status::bad_argument);
  EXPECT_EQ(seconds, 1u);
  const auto small = rectest::frame(0, 8000, rkvtools::make_payload(4, 2));
  EXPECT_EQ(rec->write_frame(&small, &seconds), status::bad_argument) << "still beyond";
  EXPECT_EQ(rec->close(), status::ok);
  EXPECT_EQ(rec->release(), 0);

  const auto file = rectest::parse_v3(path);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.records.size(), 2u);
  EXPECT_EQ(+file.head.end_time, 6000u);
}

// A length near 4 GiB must not wrap around the size check: it is refused before anything is
// read of its payload, and the recording goes on.
TEST(LocalRecordLimits, AFrameOfAlmost4GiBIsRefusedAndTheRecordingGoesOn) {
  testsupport::TempDir dir;
  const auto path = dir / "cam.rkv";
  rectest::Recorder recorder;
  ASSERT_EQ(recorder.open(path.string()), status::ok);
  const auto payload = rkvtools::make_payload(100, 1);
  std::uint32_t seconds = 0;
  ASSERT_EQ(recorder.write(1, 5000, payload, &seconds), status::ok);
  for (std::uint32_t length : {0xFFFFFFF0u, 0xFFFFFFFFu, 0x80000000u}) {
    auto huge = rectest::frame(0, 5040, payload);
    huge.length = length;  // far more than the buffer: nothing of it may be read
    EXPECT_EQ(recorder.write(&huge, &seconds), status::bad_argument) << length;
  }
  ASSERT_EQ(recorder.write(0, 5080, payload, &seconds), status::ok);
  EXPECT_EQ(recorder.close(), status::ok);

  const auto file = rectest::parse_v3(path);
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(+file.records[1].head.timestamp, 80u);
}

TEST(LocalRecordLimits, TheRealLimitIsTheReachOfA32BitOffset) {
  EXPECT_EQ(utility::local_record_t::kFrameAreaLimit, std::uint64_t{1} << 32);
}

}  // namespace
