// Converting a generated one-minute H.264 recording with reelwright-cli (reader, job, packer
// and ffmpeg) against ffmpeg alone packing the same elementary stream:
// `ffmpeg -f h264 -i ES -c copy OUT.avi`. Both run alternately from the page cache; medians are
// compared. Goal: the conversion takes no more than 1.2x the time of ffmpeg alone.
//
//   bench_conversion [FOLDER] [ROUNDS] [SECONDS]
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "converter/core/tool_paths.h"
#include "platform/files.h"
#include "tools/rkvwriter/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "rw-bench-conversion";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int length_s = argc > 3 ? std::atoi(argv[3]) : 60;
  constexpr double kGoal = 1.2;
  std::filesystem::create_directories(folder);

  const auto bin = platform::executable_directory();
  const auto ffmpeg = find_ffmpeg(bin);
  const auto stream = folder / "clip.h264";
  const auto recording = folder / "clip.rkv";

  // A camera-like stream: 1280x720 at 25 fps, a key frame every 2 seconds.
  if (bench::run(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                          L"testsrc2=size=1280x720:rate=25", L"-t", std::to_wstring(length_s), L"-pix_fmt",
                          L"yuv420p", L"-c:v", L"libx264", L"-preset", L"ultrafast", L"-b:v", L"4M",
                          L"-x264-params", L"aud=1", L"-g", L"50", L"-f", L"h264", stream.wstring()}) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  const auto units = rkvtools::split_access_units(rkvtools::read_file(stream), rkvtools::Codec::h264);
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool key = rkvtools::is_key_access_unit(units[i], rkvtools::Codec::h264);
    plan.frames.push_back({key ? 0u : 2u, i * 40ull, units[i], {}});
  }
  plan.start_ms = 1796119200000ull;
  plan.end_ms = plan.start_ms + units.size() * 40;
  rkvtools::write_file(recording, rkvtools::build_recording(plan));

  std::vector<double> anchor, converter;
  for (int round = 0; round < rounds; ++round) {
    anchor.push_back(bench::seconds([&] {
      bench::run(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-f", L"h264", L"-i", stream.wstring(), L"-c",
                          L"copy", L"-y", (folder / "anchor.avi").wstring()});
    }));
    converter.push_back(bench::seconds([&] {
      if (bench::run(bin / "reelwright-cli", {recording.wstring()}) != 0) {
        std::fprintf(stderr, "reelwright-cli failed\n");
        std::exit(1);
      }
    }));
  }
  const double a = bench::median(anchor);
  const double c = bench::median(converter);
  std::printf("recording: %zu frames, %.1f MiB, %d s\n", units.size(),
              static_cast<double>(std::filesystem::file_size(recording)) / (1 << 20), length_s);
  std::printf("ffmpeg -f h264 -i ES -c copy: %.3f s (median of %d)\n", a, rounds);
  std::printf("reelwright-cli:               %.3f s (median of %d)\n", c, rounds);
  std::printf("ratio: %.2fx (goal: at most %.1fx) %s\n", c / a, kGoal, c / a <= kGoal ? "ok" : "MISSED");
  return 0;
}
