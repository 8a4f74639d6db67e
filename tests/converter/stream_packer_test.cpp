// StreamPacker as the converter starts it: its arguments and the marker lines it reports.
#include <gtest/gtest.h>

#include "tests/converter/video_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

using rkvtools::Bytes;
using testsupport::lines_of;

#ifndef _WIN32
// The marker lines the converter reads, for a recording of every version: progress while it
// works, one Progress:100 last, each line ending in CR LF and shorter than 128 bytes.
TEST(PackerMarkers, ProgressThenDoneInTheConvertersForm) {
  const auto video = testsupport::VideoTools::find();
  if (!video) GTEST_SKIP() << "no ffmpeg";
  testsupport::TempDir recordings;
  const auto units = testsupport::encode_clip(*video, recordings.path(), rkvtools::Codec::h264, 30);
  const auto packer = testsupport::built_program("StreamPacker");
  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE(version);
    rkvtools::RecordingPlan plan =
        testsupport::recording_plan(units, rkvtools::Codec::h264, version, testsupport::Form::camera, 25);
    // A record that is not video (no start code) in the middle is left out.
    plan.frames.insert(plan.frames.begin() + 3, {9, plan.frames[2].timestamp, Bytes(13, 0xEE), {}});
    const auto recording = recordings / "cam 1.rkv";
    ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(plan)));
    const auto result = testsupport::run_program(packer, {recording.wstring(), (recordings / "cam 1.avi").wstring()});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    const auto lines = lines_of(result.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "@@[cv]+cam 1>##<Progress:100");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "@@[cv]+cam 1>##<Progress:100"), 1);
    EXPECT_EQ(lines.front().rfind("@@[cv]+cam 1>##<Progress:", 0), 0u);
    std::size_t ends = 0;
    for (std::size_t at = 0; (at = result.out.find("\r\n", at)) != std::string::npos; at += 2) ++ends;
    EXPECT_EQ(ends, lines.size());
    for (const auto& line : lines) EXPECT_LT(line.size() + 2, 128u);
    EXPECT_EQ(testsupport::probe(*video, recordings / "cam 1.avi").frames, 30);
  }
}
#endif

TEST(PackerInput, MissingRecordingOrWrongArgumentsFail) {
  testsupport::ToolFolder tools;
  const auto packer = tools.install("StreamPacker", "StreamPacker");
  const auto missing = testsupport::run_program(packer, {(tools.path() / "none.rkv").wstring(), L"x.avi"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(lines_of(missing.out).back(), "@@[cv]-cannot open the recording");
  EXPECT_EQ(testsupport::run_program(packer, {L"only-one"}).exit_code, 2);
}

}  // namespace
