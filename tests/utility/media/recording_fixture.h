#pragma once
// Recordings for the media tests, written by the fixture writer into a fresh folder, and the
// narrow path texts that the plug-in's components take.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace utilitytest {

using rkvtools::Bytes;
using rkvtools::FramePlan;
using rkvtools::RecordingPlan;

inline std::string narrow_path(const platform::Path& path) {
  return platform::ansi_from_wide(platform::wide_from_path(path));
}

// Frames of the given types every step_ms from 0 on, payloads of 20 + k * 7 bytes (not multiples
// of 4, so version 3 padding is always there), unless lengths are given.
inline std::vector<FramePlan> frames_of(const std::vector<std::uint32_t>& types,
                                        std::uint64_t step_ms = 40,
                                        const std::vector<std::size_t>& lengths = {}) {
  std::vector<FramePlan> frames;
  for (std::size_t k = 0; k < types.size(); ++k) {
    const std::size_t length = lengths.empty() ? 20 + k * 7 : lengths[k % lengths.size()];
    frames.push_back({types[k], k * step_ms,
                      rkvtools::make_payload(length, static_cast<std::uint8_t>(k)), {}});
  }
  return frames;
}

// A plan whose header times cover the frames: the last frame's time plus one step for
// version 3 (a version 3 reader stops at the frame whose time equals the duration).
inline RecordingPlan plan_of(int version, std::vector<FramePlan> frames,
                             std::uint64_t step_ms = 40) {
  RecordingPlan plan;
  plan.version = version;
  plan.start_ms = 1'600'000'000'000ull;
  const std::uint64_t last = frames.empty() ? 0 : frames.back().timestamp;
  plan.end_ms = plan.start_ms + last + step_ms;
  plan.duration_seconds = static_cast<std::uint32_t>((last + step_ms) / 1000);
  plan.frames = std::move(frames);
  return plan;
}

class RecordingFolder {
 public:
  std::string write(const Bytes& bytes, const char* name = "clip.rkv") {
    const platform::Path path = dir_ / name;
    rkvtools::write_file(path, bytes);
    return narrow_path(path);
  }
  std::string write(const RecordingPlan& plan, const char* name = "clip.rkv") {
    return write(rkvtools::build_recording(plan), name);
  }
  platform::Path path(const char* name) const { return dir_ / name; }

 private:
  testsupport::TempDir dir_;
};

}  // namespace utilitytest
