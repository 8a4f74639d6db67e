#pragma once
// Recordings made from clips that the installed ffmpeg encodes, and what ffprobe and ffmpeg
// read back from a converted file. POSIX only: there is no ffmpeg under Wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "converter/core/tool_paths.h"
#include "platform/text.h"
#include "tests/support/run_program.h"
#include "tools/rkvwriter/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace testsupport {

struct VideoTools {
  platform::Path ffmpeg, ffprobe;
  static std::optional<VideoTools> find() {
    VideoTools tools{find_ffmpeg(platform::executable_directory()), {}};
    tools.ffprobe = tools.ffmpeg.parent_path() / "ffprobe";
    std::error_code error;
    if (!std::filesystem::exists(tools.ffmpeg, error) || !std::filesystem::exists(tools.ffprobe, error)) {
      return std::nullopt;
    }
    return tools;
  }
};

// Access units of a clip of `frames` test pictures, as a camera gives them: no B-pictures, a key
// picture every `key_interval`, access unit delimiters so that they can be cut apart.
inline std::vector<rkvtools::Bytes> encode_clip(const VideoTools& tools, const platform::Path& folder,
                                               rkvtools::Codec codec, int frames, int key_interval = 10,
                                               const std::string& size = "96x64") {
  const bool h265 = codec == rkvtools::Codec::h265;
  const platform::Path clip = folder / (h265 ? "clip.h265" : "clip.h264");
  const auto result = run_program(
      tools.ffmpeg,
      {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
       platform::wide_from_utf8("testsrc2=size=" + size + ":rate=25"), L"-frames:v", std::to_wstring(frames),
       L"-pix_fmt", L"yuv420p", L"-c:v", h265 ? L"libx265" : L"libx264", h265 ? L"-x265-params" : L"-x264-params",
       h265 ? L"aud=1:log-level=error:bframes=0" : L"aud=1:bframes=0", L"-g", std::to_wstring(key_interval), L"-f",
       h265 ? L"hevc" : L"h264", clip.wstring()});
  EXPECT_EQ(result.exit_code, 0);
  return rkvtools::split_access_units(rkvtools::read_file(clip), codec);
}

// How the frames of a recording are coded and stamped.
enum class Form {
  camera,    // H.264 0 (key), 1, 2 ...; H.265 32 (key), 33
  recorder,  // version 3 of the plug-in's recorder: key pictures 1, the others 0, whatever the codec
};

inline rkvtools::RecordingPlan recording_plan(const std::vector<rkvtools::Bytes>& units, rkvtools::Codec codec,
                                              int version, Form form, int fps, std::size_t gap_at = 0,
                                              std::uint64_t gap_ms = 0) {
  rkvtools::RecordingPlan plan;
  plan.version = version;
  const std::uint64_t start = version == 1 ? 0 : 1796119200000ull;
  std::uint64_t offset = 0;
  bool previous_key = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i == gap_at && gap_ms > 0) offset += gap_ms;
    const bool key = rkvtools::is_key_access_unit(units[i], codec);
    std::uint32_t code = 0;
    if (form == Form::recorder) {
      code = key ? 1 : 0;
    } else if (codec == rkvtools::Codec::h265) {
      code = key ? 32 : 33;
    } else {
      code = key ? 0 : previous_key ? 1 : 2;
    }
    previous_key = key;
    const std::uint64_t time = offset + i * 1000 / static_cast<std::uint64_t>(fps);
    plan.frames.push_back({code, version == 3 && form == Form::recorder ? time : start + time, units[i], {}});
  }
  const std::uint64_t last = plan.frames.empty() ? 0 : plan.frames.back().timestamp - plan.frames.front().timestamp;
  plan.start_ms = 1796119200000ull;
  plan.end_ms = plan.start_ms + last;
  plan.duration_seconds = static_cast<std::uint32_t>(last / 1000);
  return plan;
}

struct Probe {
  std::string codec;
  long frames = -1;       // pictures decoded
  double duration = -1;   // seconds
  std::string decode_errors;  // what ffmpeg says at the error level while decoding every picture
  int decode_exit = -1;
};

inline Probe probe(const VideoTools& tools, const platform::Path& video) {
  Probe p;
  const auto read = run_program(tools.ffprobe, {L"-v", L"error", L"-count_frames", L"-select_streams", L"v:0",
                                                L"-show_entries", L"stream=codec_name,nb_read_frames:format=duration",
                                                L"-of", L"default=noprint_wrappers=1", video.wstring()});
  for (const auto& line : lines_of(read.out)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") p.codec = value;
    if (key == "nb_read_frames") p.frames = std::atol(value.c_str());
    if (key == "duration") p.duration = std::atof(value.c_str());
  }
  const auto decode = run_program(
      tools.ffmpeg, {L"-nostdin", L"-v", L"error", L"-i", video.wstring(), L"-f", L"null", L"-"}, true);
  p.decode_errors = decode.out;
  p.decode_exit = decode.exit_code;
  return p;
}

// The mean PSNR of `video` against `reference` (a raw stream, read at `fps`), both decoded by
// ffmpeg, picture by picture; -1 when not measured.
inline double mean_psnr(const VideoTools& tools, const platform::Path& video, const platform::Path& reference, int fps) {
  const auto result = run_program(tools.ffmpeg, {L"-nostdin", L"-i", video.wstring(), L"-r", std::to_wstring(fps),
                                                 L"-i", reference.wstring(),
                                                 L"-lavfi", L"psnr", L"-f", L"null", L"-"},
                                  true);
  const auto at = result.out.find("average:");
  return at == std::string::npos ? -1 : std::atof(result.out.c_str() + at + 8);
}

}  // namespace testsupport
