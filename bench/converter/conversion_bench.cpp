// StreamPacker packing a generated one-minute recording into AVI by stream copy, against ffmpeg
// alone packing the same elementary stream: `ffmpeg -f h264 -i ES -c copy OUT.avi` for H.264,
// `ffmpeg -f hevc -i ES -c copy OUT.avi` for H.265 (the route of reelwright-cli --keep-h265).
// Each pair runs alternately from the page cache; medians are compared. Goal: StreamPacker
// takes no more than 0.8x the time of ffmpeg. The whole conversion of the H.264 recording by
// reelwright-cli (reader, job and packer) is shown against the same anchor.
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

namespace {

constexpr double kGoal = 0.8;

struct Codec {
  const char* name;  // also ffmpeg's raw format
  rkvtools::Codec codec;
  const wchar_t* encoder;
  const wchar_t* params_option;
  const wchar_t* params;
};

// A camera-like recording: 1280x720 at 25 fps, a key frame every 2 seconds, no B-pictures.
bool make_recording(const platform::Path& ffmpeg, const Codec& codec, int length_s, const platform::Path& stream,
                    const platform::Path& recording) {
  if (bench::run(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                          L"testsrc2=size=1280x720:rate=25", L"-t", std::to_wstring(length_s), L"-pix_fmt",
                          L"yuv420p", L"-c:v", codec.encoder, L"-preset", L"ultrafast", L"-b:v", L"4M",
                          codec.params_option, codec.params, L"-g", L"50", L"-f",
                          std::wstring(codec.name, codec.name + std::char_traits<char>::length(codec.name)),
                          stream.wstring()}) != 0) {
    return false;
  }
  const auto units = rkvtools::split_access_units(rkvtools::read_file(stream), codec.codec);
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool key = rkvtools::is_key_access_unit(units[i], codec.codec);
    plan.frames.push_back({key ? 1u : 0u, i * 40ull, units[i], {}});  // as the plug-in's recorder codes them
  }
  plan.start_ms = 1796119200000ull;
  plan.end_ms = plan.start_ms + units.size() * 40;
  return rkvtools::write_file(recording, rkvtools::build_recording(plan));
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "rw-bench-conversion";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const int length_s = argc > 3 ? std::atoi(argv[3]) : 60;
  std::filesystem::create_directories(folder);

  const auto bin = platform::executable_directory();
  const auto ffmpeg = find_ffmpeg(bin);
  const Codec codecs[] = {{"h264", rkvtools::Codec::h264, L"libx264", L"-x264-params", L"aud=1:bframes=0"},
                          {"hevc", rkvtools::Codec::h265, L"libx265", L"-x265-params", L"aud=1:bframes=0:log-level=error"}};
  bool all_met = true;
  for (const Codec& codec : codecs) {
    const auto stream = folder / (std::string("clip.") + codec.name);
    const auto recording = folder / (std::string("clip_") + codec.name + ".rkv");
    if (!make_recording(ffmpeg, codec, length_s, stream, recording)) {
      std::fprintf(stderr, "ffmpeg could not make the %s clip\n", codec.name);
      return 1;
    }
    const bool h264 = codec.codec == rkvtools::Codec::h264;
    std::vector<double> anchor, packer, cli;
    for (int round = 0; round < rounds; ++round) {
      anchor.push_back(bench::seconds([&] {
        bench::run(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-f", h264 ? L"h264" : L"hevc", L"-i",
                            stream.wstring(), L"-c", L"copy", L"-y", (folder / "anchor.avi").wstring()});
      }));
      packer.push_back(bench::seconds([&] {
        if (bench::run(bin / "StreamPacker", {recording.wstring(), (folder / "packed.avi").wstring()}) != 0) {
          std::fprintf(stderr, "StreamPacker failed\n");
          std::exit(1);
        }
      }));
      if (h264) {
        cli.push_back(bench::seconds([&] {
          if (bench::run(bin / "reelwright-cli", {L"-q", recording.wstring()}) != 0) {
            std::fprintf(stderr, "reelwright-cli failed\n");
            std::exit(1);
          }
        }));
      }
    }
    const double a = bench::median(anchor), p = bench::median(packer);
    std::printf("%s recording: %.1f MiB, %d s\n", codec.name,
                static_cast<double>(std::filesystem::file_size(recording)) / (1 << 20), length_s);
    std::printf("  ffmpeg -f %s -i ES -c copy OUT.avi: %.3f s (median of %d)\n", codec.name, a, rounds);
    std::printf("  StreamPacker REC OUT.avi:           %.3f s (median of %d)\n", p, rounds);
    std::printf("  ratio: %.2fx (goal: at most %.1fx) %s\n", p / a, kGoal, p / a <= kGoal ? "ok" : "MISSED");
    if (h264) std::printf("  reelwright-cli REC (whole job):     %.3f s, %.2fx\n", bench::median(cli), bench::median(cli) / a);
    all_met = all_met && p / a <= kGoal;
  }
  std::printf("%s\n", all_met ? "all goals met" : "a goal was missed");
  return 0;
}
