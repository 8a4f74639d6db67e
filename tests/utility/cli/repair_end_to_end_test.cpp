// Recordings that a crash or a cut left behind, repaired and used: the recorder killed with
// SIGKILL in a child process while it writes a clip ffmpeg encoded, and recordings of every
// version cut short; the repaired files play (ffmpeg decodes what play hands out) and convert
// (ffprobe and ffmpeg read the AVI).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/rkv_file_reader.h"
#include "converter/core/tool_paths.h"
#include "platform/text.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"
#include "tests/utility/cli/cli_runner.h"
#include "tests/utility/media/recorder_client.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "rkv/access_units.h"

namespace {

namespace fs = std::filesystem;
using clitest::run_cli;
using testsupport::run_program;

constexpr std::uint64_t kStart = 1'700'000'000'000;
constexpr std::uint64_t kFrameMs = 40;
constexpr std::uint64_t kIntervalFrames = 3000 / kFrameMs;  // frames between two flushes

long long json_number(const std::string& line, const std::string& key) {
  std::smatch match;
  const std::regex member("\"" + key + "\":(-?[0-9]+)");
  if (!std::regex_search(line, match, member)) return -1;
  return std::stoll(match[1].str());
}

struct tools_t {
  fs::path ffmpeg, ffprobe;
  bool found() const { return fs::exists(ffmpeg) && fs::exists(ffprobe); }
};

tools_t ffmpeg_tools() {
  tools_t tools;
  tools.ffmpeg = find_ffmpeg(platform::executable_directory());
  tools.ffprobe = tools.ffmpeg.parent_path() / "ffprobe";
  return tools;
}

// An H.264 clip at 25 pictures a second, a key picture each second, with access unit delimiters.
bool encode_clip(const tools_t& tools, const fs::path& clip, int seconds) {
  return run_program(tools.ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                                    L"testsrc=size=160x120:rate=25", L"-t", std::to_wstring(seconds), L"-pix_fmt",
                                    L"yuv420p", L"-c:v", L"libx264", L"-x264-params", L"aud=1", L"-g", L"25", L"-f", L"h264", clip.wstring()})
             .exit_code == 0;
}

// Pictures ffprobe counts in a stream or file; -1 when it fails.
long long counted_pictures(const tools_t& tools, const fs::path& file, const wchar_t* format) {
  std::vector<std::wstring> args{L"-v", L"error", L"-count_frames", L"-select_streams", L"v:0",
                                 L"-show_entries", L"stream=nb_read_frames", L"-of", L"csv=p=0"};
  if (format) {
    args.push_back(L"-f");
    args.push_back(format);
  }
  args.push_back(file.wstring());
  const auto probe = run_program(tools.ffprobe, args);
  return probe.exit_code == 0 ? std::atoll(probe.out.c_str()) : -1;
}

// What ffmpeg says at the error level while decoding the whole file (empty: no fault).
std::string decode_errors(const tools_t& tools, const fs::path& file, const wchar_t* format) {
  std::vector<std::wstring> args{L"-nostdin", L"-v", L"error"};
  if (format) {
    args.push_back(L"-f");
    args.push_back(format);
  }
  args.insert(args.end(), {L"-i", file.wstring(), L"-f", L"null", L"-"});
  const auto decode = run_program(tools.ffmpeg, args, true);
  return decode.exit_code == 0 ? decode.out : "ffmpeg failed: " + decode.out;
}

// The child: records the access units up to `last` through the plug-in's recorder, a few
// milliseconds apart with times 40 ms apart, telling the parent each frame written; then waits
// to be killed, the recording never closed.
[[noreturn]] void record_until_killed(const fs::path& path, const rkvtools::Bytes& stream,
                                      const std::vector<rkv::access_unit_t>& units, std::uint32_t last,
                                      int report) {
  rectest::Recorder recorder;
  if (recorder.open(path.string()) != 0) _exit(3);
  for (std::uint32_t i = 0; i <= last && i < units.size(); ++i) {
    const rkv::access_unit_t& unit = units[i];
    const std::vector<std::uint8_t> payload(stream.begin() + static_cast<std::ptrdiff_t>(unit.offset),
                                            stream.begin() + static_cast<std::ptrdiff_t>(unit.offset + unit.length));
    if (recorder.write(unit.key ? 1 : 0, kStart + kFrameMs * i, payload) != 0) _exit(4);
    if (write(report, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  std::this_thread::sleep_for(std::chrono::seconds(30));
  _exit(6);
}

TEST(RepairEndToEnd, ARecorderKilledMidRecordingLosesAtMostItsLastIntervalAndTheRestPlays) {
  const tools_t tools = ffmpeg_tools();
  if (!tools.found()) GTEST_SKIP() << "no ffmpeg";
  testsupport::TempDir dir;
  const fs::path clip = dir / "clip.h264";
  ASSERT_TRUE(encode_clip(tools, clip, 40));
  const rkvtools::Bytes stream = rkvtools::read_file(clip);
  const std::vector<rkv::access_unit_t> units =
      rkv::split_access_units(stream.data(), stream.size(), rkv::video_codec_t::h264);
  ASSERT_EQ(units.size(), 1000u);
  // Killed right after the first frame of the third interval (6 s of frames): the flush before
  // that frame is all that puts the frames of the second interval on the disk, as the stdio
  // buffer still holds the last few kilobytes.
  constexpr auto kKillAfter = static_cast<std::uint32_t>(2 * kIntervalFrames);

  const fs::path recording = dir / "killed.rkv";
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    record_until_killed(recording, stream, units, kKillAfter, pipe_ends[1]);
  }
  close(pipe_ends[1]);
  std::uint32_t reported = 0;
  bool any = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!any || reported < kKillAfter) && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipe_ends[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    std::uint32_t index = 0;
    if (read(pipe_ends[0], &index, sizeof index) != static_cast<ssize_t>(sizeof index)) break;
    reported = index;
    any = true;
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(pipe_ends[0]);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recorder ended on its own: " << status;
  ASSERT_EQ(reported, kKillAfter);

  // Frames 0 to `reported` were written; the last flush came before the frame that opened the
  // interval under way, so every frame before that one is in the file.
  const std::uint64_t flushed = reported / kIntervalFrames * kIntervalFrames;
  const fs::path repaired = dir / "repaired.rkv";
  const auto repair = run_cli({"--json", "repair", recording.string(), repaired.string()});
  ASSERT_EQ(repair.exit_code, 0) << repair.err;
  const long long kept = json_number(repair.out, "kept_frames");
  EXPECT_GE(kept, static_cast<long long>(flushed)) << repair.out;
  EXPECT_LE(kept, static_cast<long long>(reported) + 1);

  // Every kept frame is the access unit written there, in order.
  CRKVFileReader reader;
  ASSERT_TRUE(reader.OpenRKVFile(repaired));
  long long read = 0;
  for (RkvFrame frame; reader.ReadFrame(frame); ++read) {
    const rkv::access_unit_t& unit = units[static_cast<std::size_t>(read)];
    ASSERT_EQ(frame.length, unit.length) << "frame " << read;
    ASSERT_EQ(std::memcmp(frame.payload.get(), stream.data() + unit.offset, unit.length), 0) << "frame " << read;
    EXPECT_EQ(timestamp_of(frame), kFrameMs * static_cast<std::uint64_t>(read));
  }
  EXPECT_EQ(read, kept);

  const fs::path video = dir / "played.h264";
  const auto played = run_cli({"play", repaired.string(), "--video-out", video.string()});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(decode_errors(tools, video, L"h264"), "");
  EXPECT_EQ(counted_pictures(tools, video, L"h264"), kept);
}

TEST(RepairEndToEnd, ACutRecordingOfEveryVersionRepairedConvertsToAPlayableAvi) {
  const tools_t tools = ffmpeg_tools();
  if (!tools.found()) GTEST_SKIP() << "no ffmpeg";
  testsupport::ToolFolder folder;
  const auto converter = folder.install("reelwright-cli", "reelwright-cli");
  folder.install("StreamPacker", "StreamPacker");
  testsupport::TempDir dir;
  const fs::path clip = dir / "clip.h264";
  ASSERT_TRUE(encode_clip(tools, clip, 10));

  std::vector<std::wstring> repaired;
  std::vector<long long> kept;
  for (int version = 1; version <= 3; ++version) {
    const fs::path whole = dir / ("whole v" + std::to_string(version) + ".rkv");
    ASSERT_EQ(run_program(testsupport::built_program("rkvgen"),
                          {L"--version", std::to_wstring(version), L"--codec", L"h264", clip.wstring(), whole.wstring()})
                  .exit_code,
              0);
    // Cut at 60 %: inside some frame, with no trailer or index left.
    rkvtools::Bytes bytes = rkvtools::read_file(whole);
    bytes.resize(bytes.size() * 6 / 10);
    const fs::path cut = dir / ("cut v" + std::to_string(version) + ".rkv");
    ASSERT_TRUE(rkvtools::write_file(cut, bytes));
    const fs::path out = dir / ("repaired v" + std::to_string(version) + ".rkv");
    const auto repair = run_cli({"--json", "repair", cut.string(), out.string()});
    ASSERT_EQ(repair.exit_code, 0) << repair.err;
    kept.push_back(json_number(repair.out, "kept_frames"));
    EXPECT_GT(kept.back(), 100);
    EXPECT_LT(kept.back(), 250);
    repaired.push_back(out.wstring());
  }

  const auto converted = run_program(converter, repaired);
  ASSERT_EQ(converted.exit_code, 0) << converted.out;
  for (int version = 1; version <= 3; ++version) {
    const fs::path avi = dir / ("repaired v" + std::to_string(version) + ".avi");
    SCOPED_TRACE(avi.string());
    ASSERT_TRUE(fs::exists(avi));
    EXPECT_EQ(counted_pictures(tools, avi, nullptr), kept[static_cast<std::size_t>(version - 1)]);
    EXPECT_EQ(decode_errors(tools, avi, nullptr), "");
  }
}

}  // namespace
