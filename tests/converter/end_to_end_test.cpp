// The converter with the real tools: recordings of every version, H.264 and H.265, made from
// clips the installed ffmpeg encodes, become AVI files that ffprobe reads and ffmpeg decodes.
// The Windows build runs the packer and the job with stand-in tools instead (see the other
// tests of this program); there is no ffmpeg under Wine.
#include <gtest/gtest.h>

#include "converter/core/tool_paths.h"
#include "platform/text.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_folder.h"

namespace {

using testsupport::run_program;

constexpr int kFrames = 40;

TEST(EndToEnd, EveryVersionAndCodecBecomesAPlayableAvi) {
#ifdef _WIN32
  GTEST_SKIP() << "needs the real ffmpeg";
#else
  const auto ffmpeg = find_ffmpeg(platform::executable_directory());
  const auto ffprobe = ffmpeg.parent_path() / "ffprobe";
  if (!std::filesystem::exists(ffmpeg) || !std::filesystem::exists(ffprobe)) GTEST_SKIP() << "no ffmpeg";

  testsupport::ToolFolder tools;
  const auto cli = tools.install("reelwright-cli", "reelwright-cli");
  tools.install("StreamPacker", "StreamPacker");
  testsupport::TempDir work;

  struct Codec {
    const char* name;
    const char* encoder;
    const char* params_option;
    const char* params;
    const char* format;
    const char* avi_codec;  // the packer copies H.264; ffmpeg's own AVI encoder takes H.265
  };
  const Codec codecs[] = {{"h264", "libx264", "-x264-params", "aud=1", "h264", "h264"},
                          {"h265", "libx265", "-x265-params", "aud=1:log-level=error", "hevc", "mpeg4"}};
  std::vector<std::wstring> recordings;
  for (const auto& codec : codecs) {
    const auto clip = work / (std::string("clip.") + codec.name);
    ASSERT_EQ(run_program(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                                   L"testsrc=size=160x120:rate=25", L"-frames:v", std::to_wstring(kFrames),
                                   L"-pix_fmt", L"yuv420p", L"-c:v", platform::wide_from_utf8(codec.encoder),
                                   platform::wide_from_utf8(codec.params_option), platform::wide_from_utf8(codec.params),
                                   L"-g", L"25", L"-f", platform::wide_from_utf8(codec.format), clip.wstring()})
                  .exit_code,
              0);
    for (int version = 1; version <= 3; ++version) {
      const auto recording = work / ("cam v" + std::to_string(version) + "_" + codec.name + ".rkv");
      ASSERT_EQ(run_program(testsupport::built_program("rkvgen"),
                            {L"--version", std::to_wstring(version), L"--codec", platform::wide_from_utf8(codec.name),
                             clip.wstring(), recording.wstring()})
                    .exit_code,
                0);
      recordings.push_back(recording.wstring());
    }
  }

  const auto converted = run_program(cli, recordings);
  ASSERT_EQ(converted.exit_code, 0) << converted.out;

  for (const auto& codec : codecs) {
    for (int version = 1; version <= 3; ++version) {
      const auto avi = work / ("cam v" + std::to_string(version) + "_" + codec.name + ".avi");
      SCOPED_TRACE(avi.string());
      ASSERT_TRUE(std::filesystem::exists(avi));
      const auto probe = run_program(ffprobe, {L"-v", L"error", L"-count_frames", L"-select_streams", L"v:0",
                                               L"-show_entries", L"stream=codec_name,nb_read_frames", L"-of",
                                               L"csv=p=0", avi.wstring()});
      EXPECT_EQ(probe.exit_code, 0);
      EXPECT_EQ(probe.out, std::string(codec.avi_codec) + "," + std::to_string(kFrames) + "\n");
      // A decode that reports nothing at the error level found no fault.
      auto decode = run_program(ffmpeg, {L"-nostdin", L"-v", L"error", L"-i", avi.wstring(), L"-f", L"null", L"-"});
      EXPECT_EQ(decode.exit_code, 0);
      EXPECT_FALSE(std::filesystem::exists(work / ("cam v" + std::to_string(version) + "_" + codec.name + ".rkv.h265")));
    }
  }
#endif
}

}  // namespace
