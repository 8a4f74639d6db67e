// StreamPacker, copied with a stand-in ffmpeg beside it: what it hands ffmpeg and what it
// reports.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/tool_folder.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

using rkvtools::Bytes;
using testsupport::lines_of;

// An access unit whose first NAL unit is the given header bytes, then a pattern.
Bytes unit(std::uint8_t first, std::uint8_t second, std::uint8_t seed) {
  Bytes bytes(46, 0);
  bytes[3] = 1;
  bytes[4] = first;
  bytes[5] = second;
  for (std::size_t i = 6; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

class Packer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    packer = tools.install("StreamPacker", "StreamPacker");
    tools.install("fake_tool", "ffmpeg");
  }

  // A recording of the version under test: a parameter-set unit, pictures 40 ms apart, and a
  // record that is not video (no start code) in the middle.
  std::filesystem::path write(const std::string& name, bool h265, Bytes* video) {
    rkvtools::RecordingPlan plan;
    plan.version = GetParam();
    const Bytes first = h265 ? unit(0x40, 0x01, 1) : unit(0x67, 0x42, 1);
    plan.frames.push_back({h265 ? 32u : 0u, 0, first, {}});
    for (std::uint32_t i = 1; i < 8; ++i) {
      plan.frames.push_back({h265 ? 33u : 2u, i * 40ull, unit(h265 ? 0x02 : 0x41, 0x9A, static_cast<std::uint8_t>(i)), {}});
      if (i == 3) plan.frames.push_back({9, i * 40ull, Bytes(13, 0xEE), {}});
    }
    video->clear();
    for (const auto& frame : plan.frames) {
      if (frame.frame_type != 9) video->insert(video->end(), frame.payload.begin(), frame.payload.end());
    }
    const auto path = recordings / name;
    EXPECT_TRUE(rkvtools::write_file(path, rkvtools::build_recording(plan)));
    return path;
  }

  testsupport::ToolFolder tools;
  testsupport::TempDir recordings;
  std::filesystem::path packer;
};

TEST_P(Packer, HandsTheVideoToFfmpegAsAStreamCopy) {
  for (const bool h265 : {false, true}) {
    SCOPED_TRACE(h265 ? "H.265" : "H.264");
    tools.script("ffmpeg", "args\nstdin-to-avi\n");
    std::filesystem::remove(tools.path() / "ffmpeg.args");
    Bytes video;
    const auto recording = write("cam 1.rkv", h265, &video);
    const auto avi = recordings / "cam 1.avi";
    const auto result = testsupport::run_program(packer, {recording.wstring(), avi.wstring()});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(rkvtools::read_file(avi), video) << "every video payload, in order, and nothing else";

    std::vector<std::string> args;
    for (const auto& line : tools.recorded_arguments("ffmpeg")) args.push_back(line.substr(0, line.rfind('\t')));
    auto after = [&](const std::string& option) {
      const auto at = std::find(args.begin(), args.end(), option);
      return at == args.end() || at + 1 == args.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(after("-f"), h265 ? "hevc" : "h264");
    EXPECT_EQ(after("-framerate"), "25");
    EXPECT_EQ(after("-c:v"), "copy");
    EXPECT_EQ(args.back(), avi.string());

    const auto lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "@@[cv]+cam 1>##<Progress:100");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "@@[cv]+cam 1>##<Progress:100"), 1);
    EXPECT_NE(result.out.find("\r\n"), std::string::npos);
    for (const auto& line : lines) EXPECT_LT(line.size() + 2, 128u);
  }
}

TEST_P(Packer, FfmpegFailureIsReportedAndNotDone) {
  tools.script("ffmpeg", "stdin-to-avi\nexit 1\n");
  Bytes video;
  const auto recording = write("cam1.rkv", false, &video);
  const auto result = testsupport::run_program(packer, {recording.wstring(), (recordings / "cam1.avi").wstring()});
  EXPECT_NE(result.exit_code, 0);
  EXPECT_EQ(result.out.find("Progress:100"), std::string::npos);
  EXPECT_EQ(lines_of(result.out).back(), "@@[cv]-ffmpeg failed with exit code 1");
}

INSTANTIATE_TEST_SUITE_P(Versions, Packer, ::testing::Values(1, 2, 3));

TEST(PackerInput, MissingRecordingOrWrongArgumentsFail) {
  testsupport::ToolFolder tools;
  const auto packer = tools.install("StreamPacker", "StreamPacker");
  const auto missing = testsupport::run_program(packer, {(tools.path() / "none.rkv").wstring(), L"x.avi"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(lines_of(missing.out).back(), "@@[cv]-cannot open the recording");
  EXPECT_EQ(testsupport::run_program(packer, {L"only-one"}).exit_code, 2);
}

}  // namespace
