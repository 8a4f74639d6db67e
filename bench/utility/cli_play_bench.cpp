// `utility-cli play REC --video-out FILE` over a generated 1 GiB version 3 recording in the page
// cache, against `cat REC > FILE` of the same recording, in one run: both read the whole
// recording and write about as much into a file in the same folder. The frame lines of `play`
// go to the null device. Medians of the rounds are compared. Goal: at most 1.3x.
//
//   bench_cli_play [FOLDER] [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "bench/utility/camera_recording.h"
#include "platform/files.h"

namespace {

constexpr std::uint64_t kRecordingBytes = 1ull << 30;
constexpr double kGoal = 1.3;

// `cat source > target`; false when cat failed.
bool cat_into(const platform::Path& source, const platform::Path& target) {
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  platform::StandardStreams streams;
  streams.output = platform::ChildStream::of(out);
  const int status = bench::run("/bin/cat", {source.wstring()}, streams);
  return ::close(out) == 0 && status == 0;
}

std::uint64_t video_payload_bytes(const std::vector<bench::frame_t>& frames) {
  std::uint64_t bytes = 0;
  for (const auto& frame : frames) {
    if (rkv::holds_picture(3, frame.type)) bytes += frame.length;
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::Path folder = argc > 1 ? platform::Path(argv[1])
                                         : std::filesystem::temp_directory_path() / "rw-bench-cli-play";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::filesystem::create_directories(folder);
  const platform::Path recording = folder / "bench-cli-play-1gib.rkv";
  const platform::Path anchor_out = folder / "bench-cli-play-cat.out";
  const platform::Path video_out = folder / "bench-cli-play-video.es";
  const platform::Path cli = platform::executable_directory() / "utility-cli";
  const auto clean_up = [&] {
    platform::delete_file(recording);
    platform::delete_file(anchor_out);
    platform::delete_file(video_out);
  };

  std::uint64_t expected_video = 0;
  try {
    const auto frames = bench::camera_frames(kRecordingBytes);
    bench::write_recording(recording, 3, frames);
    expected_video = video_payload_bytes(frames);
    std::printf("recording: %s, %llu bytes, %zu frames\n", recording.string().c_str(),
                static_cast<unsigned long long>(std::filesystem::file_size(recording)), frames.size());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    clean_up();
    return 1;
  }
  if (!cat_into(recording, anchor_out)) {  // also brings the recording into the page cache
    std::fprintf(stderr, "cat failed\n");
    clean_up();
    return 1;
  }

  std::vector<double> anchor, play;
  for (int round = 0; round < rounds; ++round) {
    // Each run writes a new file, as the first run would.
    platform::delete_file(anchor_out);
    bool ok = true;
    anchor.push_back(bench::seconds([&] { ok = cat_into(recording, anchor_out); }));
    platform::delete_file(video_out);
    int status = 0;
    play.push_back(bench::seconds([&] {
      status = bench::run(cli, {L"play", recording.wstring(), L"--video-out", video_out.wstring()});
    }));
    if (!ok || status != 0) {
      std::fprintf(stderr, "%s failed\n", ok ? "utility-cli play" : "cat");
      clean_up();
      return 1;
    }
  }
  const auto written = std::filesystem::file_size(video_out);
  clean_up();
  if (written != expected_video) {
    std::fprintf(stderr, "utility-cli wrote %llu video bytes, expected %llu\n",
                 static_cast<unsigned long long>(written), static_cast<unsigned long long>(expected_video));
    return 1;
  }

  const double a = bench::median(anchor), p = bench::median(play);
  std::printf("cat REC > FILE:                       %.3f s (median of %d)\n", a, rounds);
  std::printf("utility-cli play REC --video-out FILE: %.3f s (median of %d)\n", p, rounds);
  std::printf("ratio: %.2fx (goal: at most %.1fx) %s\n", p / a, kGoal, p / a <= kGoal ? "ok" : "MISSED");
  return 0;
}
