// A recording on a disk that fills up: the failure is reported, never success, and what
// reached the disk stays a complete recording that every reader takes.
//
// The disk is a small tmpfs the test mounts itself (CI runs as root); where mounting is not
// allowed the test says so and is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "converter/core/rkv_file_reader.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/utility/media/reader_support.h"
#include "tests/utility/media/recorder_client.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;


TEST(RecordDiskFull, AFullDiskIsReportedAndLeavesACompleteRecording) {
#ifdef _WIN32
  GTEST_SKIP() << "the size-limited file system is made with a Linux tmpfs";
#else
  testsupport::TempDir dir;
  struct Case {
    const char* size;
    std::size_t length;  // payload bytes; records vary by up to 12 bytes more when not exact
    bool exact;          // every record of the same size
    std::uint64_t step;  // milliseconds between frames
    std::size_t kept;    // records expected to survive, 0 when it depends on the cut
  };
  const Case cases[] = {
      // The space ends in the middle of a record.
      {"64k", 1000, false, 40, 0},
      {"256k", 3000, false, 40, 0},
      // 224 + 8 x 8164 bytes fill 64 KiB exactly: the ninth frame finds no byte free, and the
      // index of three entries fits only once the last interval (frames 6 and 7) is given up.
      {"64k", 8148, true, 1000, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + ", payloads of " + std::to_string(c.length));
    const auto folder = dir / (std::string(c.size) + "-" + std::to_string(c.length));
    testsupport::SmallDisk disk(folder, c.size);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
    const auto path = folder / "cam.rkv";

    rectest::Recorder rec;
    ASSERT_EQ(rec.open(path.string()), status::ok);
    std::vector<rectest::Bytes> sent;
    std::int32_t result = status::ok;
    std::uint64_t t = 0;
    for (int i = 0; i < 2000 && result == status::ok; ++i, t += c.step) {
      const std::size_t length = c.length + (c.exact ? 0 : std::size_t(i % 13));
      sent.push_back(rkvtools::make_payload(length, static_cast<std::uint8_t>(i)));
      result = rec.write(c.exact || i % 25 == 0 ? 1 : 0, 1000 + t, sent.back());
    }
    ASSERT_EQ(result, status::cannot_create) << "the disk never filled up";
    std::uint32_t seconds = 0;
    EXPECT_EQ(rec.write(0, 1000 + t, sent.back(), &seconds), status::cannot_create)
        << "nothing more is written after a failure";
    EXPECT_EQ(rec.close(), status::cannot_create);

    // What is left: a complete recording of the first frames, in order, with an index of its
    // own frames and the times of its last frame.
    const auto file = rectest::parse_v3(path);
    ASSERT_TRUE(file.ok);
    if (c.kept != 0) {
      ASSERT_EQ(file.records.size(), c.kept);
    } else {
      ASSERT_GT(file.records.size(), 10u);
    }
    ASSERT_LT(file.records.size(), sent.size());
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      ASSERT_EQ(file.records[i].payload, sent[i]) << "record " << i;
      ASSERT_EQ(+file.records[i].head.timestamp, c.step * i);
    }
    EXPECT_EQ(+file.head.start_time, 1000u);
    EXPECT_EQ(+file.head.end_time, 1000u + file.records.back().head.timestamp);
    ASSERT_FALSE(file.index.empty());
    EXPECT_LE(file.index.size(), +file.records.back().head.timestamp / 3000 + 1);
    for (std::uint32_t entry : file.index) {
      EXPECT_TRUE(std::any_of(file.records.begin(), file.records.end(), [&](const auto& r) {
        return r.offset == entry && r.head.frame_type != 0;
      }))
          << "entry " << entry << " is no key frame record";
    }

    // The converter's reader walks exactly those frames.
    CRKVFileReader reader;
    ASSERT_TRUE(reader.OpenRKVFile(path));
    std::size_t read = 0;
    for (RkvFrame frame; reader.ReadFrame(frame); ++read) {
      ASSERT_LT(read, file.records.size());
      ASSERT_EQ(rectest::Bytes(frame.payload.get(), frame.payload.get() + frame.length), sent[read]);
    }
    EXPECT_EQ(read, file.records.size());

    // And the players take it: its times make a length, its index a seek table.
    auto opened = utilitytest::open_recording(path.string());
    ASSERT_NE(opened.reader, nullptr) << std::hex << opened.error;
    EXPECT_EQ(opened.info.duration, +file.records.back().head.timestamp);
    const auto played = utilitytest::read_all(*opened.reader, 3, true);
    ASSERT_EQ(played.size(), file.records.size()) << "every frame, the one at the end time too";
    EXPECT_TRUE(std::equal(sent[0].begin(), sent[0].end(), played[0].payload.begin()));
  }
#endif
}

}  // namespace
