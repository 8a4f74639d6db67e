#pragma once
// Builds rkv recordings in memory, byte for byte as the format lays them out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace rkvtools {

using Bytes = std::vector<std::uint8_t>;

struct FramePlan {
  std::uint32_t frame_type = 0;
  std::uint64_t timestamp = 0;  // milliseconds; version 1 keeps the low 32 bits
  Bytes payload;
  // Written into the record header instead of the payload's size, to make a damaged record.
  std::optional<std::uint32_t> declared_length;
};

struct RecordingPlan {
  int version = 3;
  std::optional<std::string> magic;  // replaces the version's magic text when set
  std::uint32_t stream_params[7] = {};
  std::uint32_t duration_seconds = 0;
  std::string start_text, end_text;        // version 1
  std::uint64_t start_ms = 0, end_ms = 0;  // versions 2 and 3
  std::uint32_t extra_value = 0;
  std::string text_1, text_2;
  std::vector<FramePlan> frames;
  bool seek_index = true;     // version 3: the index table and its trailer after the frames
  bool end_trailer = false;   // versions 1 and 2: the 36-byte trailer marking the frames' end
};

Bytes build_recording(const RecordingPlan& plan);

// A payload of the given length that starts with a start code; the rest is a pattern derived
// from seed. Lengths below 4 give a truncated start code.
Bytes make_payload(std::size_t length, std::uint8_t seed);

bool write_file(const platform::Path& path, const Bytes& bytes);
Bytes read_file(const platform::Path& path);

}  // namespace rkvtools
