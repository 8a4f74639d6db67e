// reelwright-cli over an export of 200 short H.264 recordings (two channel folders of 100, named
// alike), walked with -r into an output tree: two at a time (-j 2) against one after the other
// (-j 1, the anchor), run alternately; medians are compared. Goals: -j 2 at least 1.7x faster
// than -j 1 on a two-core machine, and the 200 recordings in under 5 s with -j 2.
//
//   bench_batch [FOLDER] [ROUNDS] [RECORDINGS]
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "converter/core/tool_paths.h"
#include "platform/files.h"
#include "tools/rkvwriter/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

constexpr double kSpeedGoal = 1.7;
constexpr double kSecondsGoal = 5.0;

// One second of 320x240 video at 25 fps, as a camera's recording.
bool make_recording_bytes(const platform::Path& ffmpeg, const platform::Path& folder, rkvtools::Bytes& bytes) {
  const auto stream = folder / "clip.h264";
  if (bench::run(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                          L"testsrc2=size=320x240:rate=25", L"-t", L"1", L"-pix_fmt", L"yuv420p", L"-c:v",
                          L"libx264", L"-preset", L"ultrafast", L"-x264-params", L"aud=1:bframes=0", L"-g", L"25",
                          L"-f", L"h264", stream.wstring()}) != 0) {
    return false;
  }
  const auto units = rkvtools::split_access_units(rkvtools::read_file(stream), rkvtools::Codec::h264);
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool key = rkvtools::is_key_access_unit(units[i], rkvtools::Codec::h264);
    plan.frames.push_back({key ? 1u : 0u, i * 40ull, units[i], {}});
  }
  plan.start_ms = 1796119200000ull;
  plan.end_ms = plan.start_ms + units.size() * 40;
  bytes = rkvtools::build_recording(plan);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "rw-bench-batch";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int count = argc > 3 ? std::atoi(argv[3]) : 200;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  const auto bin = platform::executable_directory();
  rkvtools::Bytes bytes;
  if (!make_recording_bytes(find_ffmpeg(bin), folder, bytes)) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  const auto source = folder / "export";
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ch%02d/%04d.rkv", 1 + i % 2, 1 + i / 2);
    std::filesystem::create_directories((source / name).parent_path());
    if (!rkvtools::write_file(source / name, bytes)) return 1;
  }

  const auto convert = [&](const wchar_t* jobs) {
    const auto out = folder / (std::wstring(L"out-j") + jobs);
    std::filesystem::remove_all(out);
    return bench::seconds([&] {
      if (bench::run(bin / "reelwright-cli", {L"-q", L"-j", jobs, L"-r", L"-o", out.wstring(), source.wstring()}) != 0) {
        std::fprintf(stderr, "reelwright-cli -j %ls failed\n", jobs);
        std::exit(1);
      }
    });
  };
  std::vector<double> one, two;
  for (int round = 0; round < rounds; ++round) {
    one.push_back(convert(L"1"));
    two.push_back(convert(L"2"));
  }
  const double a = bench::median(one), b = bench::median(two);
  std::printf("%d recordings of 1 s (%.0f KiB each), %u processor cores\n", count,
              static_cast<double>(bytes.size()) / 1024, std::thread::hardware_concurrency());
  std::printf("  reelwright-cli -j 1 -r -o OUT EXPORT: %.3f s (median of %d)\n", a, rounds);
  std::printf("  reelwright-cli -j 2 -r -o OUT EXPORT: %.3f s (median of %d)\n", b, rounds);
  std::printf("  speed-up: %.2fx (goal: at least %.1fx) %s\n", a / b, kSpeedGoal, a / b >= kSpeedGoal ? "ok" : "MISSED");
  std::printf("  -j 2 time: %.2f s (goal: under %.0f s) %s\n", b, kSecondsGoal, b < kSecondsGoal ? "ok" : "MISSED");
  return 0;
}
