#pragma once
// The video payloads of recordings are H.264 or H.265 access units in start-code form. This is
// the one reader of that form: NAL units, key pictures, and the cut of an elementary stream
// into access units, for every writer (the recorder's host, the fixture and demo tools) and
// every reader that looks inside a payload.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rkv {

enum class video_codec_t { h264, h265 };

// Calls f(nal_begin, nal_end) for every NAL unit of the bytes; a NAL unit ends where the next
// start code (three or four bytes) begins, its trailing zeros not counted. Bytes before the
// first start code belong to no NAL unit.
template <class F>
void for_each_nal(const std::uint8_t* data, std::size_t length, F&& f) {
  std::size_t begin = std::size_t(-1);
  std::size_t i = 0;
  while (i + 3 <= length) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (begin != std::size_t(-1)) {
        std::size_t end = i;
        while (end > begin && data[end - 1] == 0) --end;
        f(data + begin, data + end);
      }
      i += 3;
      begin = i;
    } else {
      ++i;
    }
  }
  if (begin != std::size_t(-1) && begin < length) f(data + begin, data + length);
}

// The NAL unit type from the first header byte.
constexpr int nal_type(video_codec_t codec, std::uint8_t first_header_byte) {
  return codec == video_codec_t::h264 ? first_header_byte & 0x1F : (first_header_byte >> 1) & 0x3F;
}

// An IDR slice (H.264) or an IRAP picture's slice (H.265).
constexpr bool is_key_nal_type(video_codec_t codec, int type) {
  return codec == video_codec_t::h264 ? type == 5 : type >= 16 && type <= 21;
}

// True when the access unit holds an IDR (H.264) or IRAP (H.265) picture.
bool is_key_access_unit(video_codec_t codec, const std::uint8_t* payload, std::size_t length);

// The codec of an access unit, told by its first parameter set: an H.264 sequence parameter
// set, or an H.265 video parameter set (neither NAL header can be read as the other). Nothing
// when the unit holds no parameter set.
std::optional<video_codec_t> codec_of(const std::uint8_t* payload, std::size_t length);

// The unit's parameter sets (H.264 SPS and PPS; H.265 VPS, SPS and PPS), each behind a
// four-byte start code, in the order they appear; empty when it holds none.
std::vector<std::uint8_t> parameter_sets_of(video_codec_t codec, const std::uint8_t* payload,
                                            std::size_t length);

struct access_unit_t {
  std::size_t offset = 0;  // from the unit's first start code
  std::size_t length = 0;
  bool key = false;  // holds an IDR (H.264) or IRAP (H.265) picture
};

// Cuts an elementary stream in start-code form into access units, with or without access unit
// delimiters: a new unit begins at a delimiter, at a parameter set or SEI that comes after the
// current unit's pictures, or at the first slice of a new picture. Units in stream order; bytes
// before the first start code belong to no unit; a unit without a picture (only parameter
// sets, say, at the end) is kept as it is.
std::vector<access_unit_t> split_access_units(const std::uint8_t* data, std::size_t size,
                                              video_codec_t codec);

// The unit as a recording stores it: every stored payload begins with the 4-byte start code
// (readers find records by it). A unit that has it is its own bytes in data; one cut at a
// 3-byte start code is copied into `widened` behind the missing zero.
std::span<const std::uint8_t> stored_access_unit(const std::uint8_t* data, const access_unit_t& unit,
                                                 std::vector<std::uint8_t>& widened);

}  // namespace rkv
