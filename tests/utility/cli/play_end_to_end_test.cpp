// Clips that ffmpeg encodes, recorded through record and played back with --video-out, whole
// and from seeks: ffmpeg decodes every video file without an error and finds every picture
// that was played, and a whole play holds every picture that was recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"
#include "tests/utility/cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;
using clitest::run_cli;
using testsupport::lines_of;

// Runs a shell command and returns what it wrote on standard output and error.
std::string shell(const std::string& command, int& status) {
  std::string text;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return text;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  status = pclose(pipe);
  return text;
}

long long json_number(const std::string& line, const std::string& key) {
  std::smatch match;
  const std::regex member("\"" + key + "\":(-?[0-9]+)");
  if (!std::regex_search(line, match, member)) return -1;
  return std::stoll(match[1].str());
}

struct codec_case_t {
  const char* name;
  const char* encoder;   // ffmpeg's encoder and its options
  const char* demuxer;   // how ffmpeg reads the raw stream back
};

class PlayEndToEnd : public testing::TestWithParam<codec_case_t> {
 protected:
  testsupport::TempDir dir;
};

// The pictures ffmpeg decodes from a raw stream; error receives what it complained about.
long long decoded_pictures(const fs::path& stream, const char* demuxer, std::string& error) {
  int status = 0;
  error = shell("ffmpeg -nostdin -v error -f " + std::string(demuxer) + " -i '" + stream.string() +
                    "' -f null -",
                status);
  if (status != 0 && error.empty()) error = "ffmpeg failed";
  const std::string count =
      shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=nb_read_frames -of csv=p=0 -f " + std::string(demuxer) + " '" + stream.string() + "'",
            status);
  return status == 0 ? std::atoll(count.c_str()) : -1;
}

TEST_P(PlayEndToEnd, EveryPlayedPictureDecodesWholeAndFromEverySeek) {
  const codec_case_t& c = GetParam();
  const fs::path clip = dir / (std::string("clip.") + c.name);
  // Ten seconds at 25 pictures a second, a key picture each second.
  int status = 0;
  const std::string encoded =
      shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=192x108:rate=25 -t 10 "
            "-pix_fmt yuv420p -g 25 -c:v " + std::string(c.encoder) + " -f " + c.demuxer + " '" +
                clip.string() + "'",
            status);
  ASSERT_EQ(status, 0) << encoded;
  const fs::path recording = dir / "cam.rkv";
  const auto made = run_cli({"--json", "record", clip.string(), recording.string(), "--codec", c.name});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const long long recorded = json_number(made.out, "frames");
  ASSERT_EQ(recorded, 250);

  struct play_t {
    const char* seek;  // nullptr: the whole recording
    bool paced;
    long long first_ms;  // the key picture the play starts at
  };
  const play_t plays[] = {{nullptr, false, 0}, {nullptr, true, 0}, {"0", false, 0},
                          {"10", false, 0},    {"50", false, 4000}, {"95", false, 9000}};
  int run = 0;
  for (const play_t& p : plays) {
    SCOPED_TRACE(std::string(p.seek ? p.seek : "whole") + (p.paced ? " paced" : ""));
    const fs::path video = dir / ("played" + std::to_string(++run) + "." + c.name);
    std::vector<std::string> arguments = {"--json", "play", recording.string(), "--video-out",
                                          video.string()};
    if (p.seek) arguments.insert(arguments.end(), {"--seek", p.seek});
    if (p.paced) arguments.insert(arguments.end(), {"--paced", "--speed", "0"});
    const auto played = run_cli(arguments);
    ASSERT_EQ(played.exit_code, 0) << played.err;
    const auto lines = lines_of(played.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(json_number(lines.front(), "time_ms"), p.first_ms);
    EXPECT_EQ(json_number(lines.front(), "type"), 1) << "a key picture first";
    EXPECT_EQ(static_cast<long long>(lines.size()), recorded - p.first_ms / 40);
    std::string error;
    EXPECT_EQ(decoded_pictures(video, c.demuxer, error), static_cast<long long>(lines.size()));
    EXPECT_EQ(error, "");
  }
}

// Versions 1 and 2 as the demo writes them (rkvgen): seeks go by byte proportion, land on a key
// picture, and what plays from there decodes whole.
TEST_P(PlayEndToEnd, VersionOneAndTwoSeeksStartAtAKeyPictureThatDecodes) {
  const codec_case_t& c = GetParam();
  const fs::path clip = dir / (std::string("clip.") + c.name);
  int status = 0;
  const std::string params = std::string(c.name) == "h264" ? " -x264-params aud=1" : ":aud=1";
  const std::string encoded =
      shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=192x108:rate=25 -t 10 "
            "-pix_fmt yuv420p -g 25 -c:v " + std::string(c.encoder) + params + " -f " + c.demuxer +
                " '" + clip.string() + "'",
            status);
  ASSERT_EQ(status, 0) << encoded;
  for (const int version : {1, 2}) {
    const fs::path recording = dir / ("v" + std::to_string(version) + ".rkv");
    const auto made = testsupport::run_program(
        testsupport::built_program("rkvgen"),
        {L"--version", std::to_wstring(version), L"--codec", std::string(c.name) == "h264" ? L"h264" : L"h265",
         clip.wstring(), recording.wstring()},
        true);
    ASSERT_EQ(made.exit_code, 0) << made.out;
    long long previous_first = -1;
    for (const char* seek : {"0", "10", "50", "95"}) {
      SCOPED_TRACE("version " + std::to_string(version) + " seek " + seek);
      const fs::path video = dir / ("v" + std::to_string(version) + "-" + seek + "." + c.name);
      const auto played = run_cli({"--json", "play", recording.string(), "--seek", seek,
                                   "--video-out", video.string()});
      ASSERT_EQ(played.exit_code, 0) << played.err;
      const auto lines = lines_of(played.out);
      ASSERT_FALSE(lines.empty());
      const long long first = json_number(lines.front(), "time_ms");
      EXPECT_EQ(first % 1000, 0) << "a key picture each second";
      EXPECT_GE(first, previous_first) << "a later seek starts no earlier";
      if (std::string(seek) == "50" || std::string(seek) == "95") {
        EXPECT_GT(first, 0);
      }
      previous_first = first;
      EXPECT_EQ(static_cast<long long>(lines.size()), 250 - first / 40);
      std::string error;
      EXPECT_EQ(decoded_pictures(video, c.demuxer, error), static_cast<long long>(lines.size()));
      EXPECT_EQ(error, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, PlayEndToEnd,
    testing::Values(codec_case_t{"h264", "libx264 -bf 2", "h264"},
                    codec_case_t{"h265", "libx265 -x265-params log-level=error:open-gop=0", "hevc"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
