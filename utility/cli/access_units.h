#pragma once
// Cuts an H.264 or H.265 elementary stream (start-code form) into access units, with or without
// access unit delimiters: a new unit begins at a delimiter, at a parameter set or SEI that comes
// after the current unit's pictures, or at the first slice of a new picture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

enum class video_codec_t { h264, h265 };

struct access_unit_t {
  std::size_t offset = 0;  // from the unit's first start code
  std::size_t length = 0;
  bool key = false;  // holds an IDR (H.264) or IRAP (H.265) picture
};

// Units in stream order. Bytes before the first start code belong to no unit. A unit without
// a picture (only parameter sets, say, at the end) is kept as it is.
std::vector<access_unit_t> split_access_units(const std::uint8_t* data, std::size_t size,
                                              video_codec_t codec);

}  // namespace cli
