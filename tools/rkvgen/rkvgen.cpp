// rkvgen: wraps an H.264 or H.265 elementary stream (with access unit delimiters) into an rkv
// recording of version 1, 2 or 3, one frame record per access unit.
//
//   rkvgen --version 3 --codec h265 [--fps 25] clip.h265 clip.rkv
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rkv/format.h"
#include "tools/rkvwriter/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

int usage() {
  std::fputs("usage: rkvgen --version 1|2|3 --codec h264|h265 [--fps N] STREAM OUT.rkv\n", stderr);
  return 2;
}

// Frame codes of versions 1 and 2, as a camera gives its access units: a key picture, the
// first picture after it, the later ones; H.265 pictures carry the codes that mark the
// recording as H.265.
std::uint32_t frame_code_v1_v2(rkvtools::Codec codec, bool key, bool first_after_key) {
  if (codec == rkvtools::Codec::h265) return key ? 32 : 33;
  if (key) return 0;
  return first_after_key ? 1 : 2;
}

std::string local_time_text(std::uint64_t seconds_after_start) {
  // The demo recordings all start at 2026-12-01 10:00:00 local time.
  const std::uint64_t s = 10 * 3600 + seconds_after_start;
  char text[48];
  std::snprintf(text, sizeof text, "2026-12-01 %llu:%02llu:%02llu",
                static_cast<unsigned long long>(s / 3600), static_cast<unsigned long long>(s / 60 % 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int version = 0;
  int fps = 25;
  rkvtools::Codec codec = rkvtools::Codec::h264;
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
      version = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--codec") == 0 && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name != "h264" && name != "h265") return usage();
      codec = name == "h264" ? rkvtools::Codec::h264 : rkvtools::Codec::h265;
    } else if (input == nullptr) {
      input = argv[i];
    } else if (output == nullptr) {
      output = argv[i];
    } else {
      return usage();
    }
  }
  if (version < 1 || version > 3 || fps <= 0 || input == nullptr || output == nullptr) return usage();

  const auto units = rkvtools::split_access_units(rkvtools::read_file(input), codec);
  if (units.empty()) {
    std::fprintf(stderr, "rkvgen: %s holds no access unit delimiters\n", input);
    return 1;
  }

  rkvtools::RecordingPlan plan;
  plan.version = version;
  plan.text_1 = "demo camera";
  plan.text_2 = codec == rkvtools::Codec::h264 ? "H.264" : "H.265";
  plan.stream_params[0] = static_cast<std::uint32_t>(fps);
  const std::uint64_t start_ms = 1796119200000ull;  // 2026-12-01 10:00:00 UTC
  bool previous_key = false;
  bool key_seen = false;  // version 3: the recorder's rule, whatever the codec
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool key = rkvtools::is_key_access_unit(units[i], codec);
    const std::uint64_t time = i * 1000 / static_cast<std::uint64_t>(fps);
    std::uint32_t code = 0;
    if (version == 3) {
      rkv::map_frame_type(key ? rkv::input_type::key_picture : rkv::input_type::picture, key_seen, code);
    } else {
      code = frame_code_v1_v2(codec, key, previous_key);
    }
    plan.frames.push_back({code, version == 3 ? time : start_ms + time, units[i], std::nullopt});
    previous_key = key;
  }
  const std::uint64_t last = plan.frames.back().timestamp - (version == 3 ? 0 : start_ms);
  plan.duration_seconds = static_cast<std::uint32_t>(last / 1000);
  plan.start_ms = start_ms;
  plan.end_ms = start_ms + last;
  plan.start_text = local_time_text(0);
  plan.end_text = local_time_text(last / 1000);
  if (version == 1) {
    for (auto& frame : plan.frames) frame.timestamp -= start_ms;  // 32-bit times count from 0
  }

  if (!rkvtools::write_file(output, rkvtools::build_recording(plan))) {
    std::fprintf(stderr, "rkvgen: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
