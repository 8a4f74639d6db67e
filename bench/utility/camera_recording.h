#pragma once
// A generated camera-like recording for the benchmarks that read big recordings: the frames and
// the writer that lays them out as a version 2 or 3 file (payloads from a fixed byte pool).
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/files.h"
#include "rkv/format.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace bench {

struct frame_t {
  std::uint32_t type;
  std::uint64_t time;
  std::uint32_t length;
};

// Frames of a few-Mbit/s camera: a 200 KiB key frame every 50 video frames, 5 to 40 KiB
// otherwise, a small audio frame after every second video frame; 25 video frames a second.
inline std::vector<frame_t> camera_frames(std::uint64_t bytes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> size(5 << 10, 40 << 10);
  std::vector<frame_t> frames;
  std::uint64_t total = 0;
  for (std::uint64_t video = 0; total < bytes; ++video) {
    const bool key = video % 50 == 0;
    frames.push_back({key ? 1u : 0u, video * 40, key ? 200u << 10 : size(random)});
    total += frames.back().length + 20;
    if (video % 2 == 1) {
      frames.push_back({5, video * 40 + 20, 640});
      total += 660;
    }
  }
  return frames;
}

// Writes the recording; returns the offsets of its payloads.
inline std::vector<std::uint64_t> write_recording(const platform::Path& path, int version,
                                           const std::vector<frame_t>& frames) {
  std::FILE* file = platform::open_for_writing(path);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  rkvtools::RecordingPlan plan;
  plan.version = version;
  plan.seek_index = false;
  plan.start_ms = 1'600'000'000'000ull;
  plan.end_ms = plan.start_ms + frames.back().time + 40;
  const rkvtools::Bytes header = rkvtools::build_recording(plan);
  std::fwrite(header.data(), 1, header.size(), file);

  const rkvtools::Bytes pool = rkvtools::make_payload(1 << 20, 3);
  std::vector<std::uint64_t> payloads;
  std::vector<std::uint32_t> index;
  std::uint64_t offset = header.size();
  std::uint64_t next_entry_time = 0;
  for (const frame_t& frame : frames) {
    if (version == 3 && frame.type == rkv::frame_code::key_picture && frame.time >= next_entry_time) {
      // One entry per 3 s; intervals without a key frame of their own repeat the last one.
      while (next_entry_time <= frame.time) {
        index.push_back(static_cast<std::uint32_t>(offset - header.size()));
        next_entry_time += rkv::kIndexIntervalMs;
      }
    }
    rkv::VideoFrameHead_V2 head{frame.type, frame.time, frame.length};
    std::fwrite(&head, 1, sizeof head, file);
    payloads.push_back(offset + sizeof head);
    std::fwrite(pool.data(), 1, frame.length, file);
    const std::uint32_t padding = version == 3 ? rkv::padding_after_payload_v3(frame.length) : 0;
    const std::uint8_t zeros[4] = {};
    std::fwrite(zeros, 1, padding, file);
    offset += sizeof head + frame.length + padding;
  }
  if (version == 3) {
    std::fwrite(index.data(), sizeof(std::uint32_t), index.size(), file);
    const auto index_bytes = static_cast<std::uint32_t>(index.size() * sizeof(std::uint32_t));
    std::fwrite(&index_bytes, 1, sizeof index_bytes, file);
  }
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
  return payloads;
}

}  // namespace bench
