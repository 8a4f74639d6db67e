#pragma once
// Elementary streams in start-code form built byte by byte: NAL headers that say what the cut
// needs (type, first slice of a picture or not) and a few payload bytes. No decoder takes them,
// but the recorder and the players carry them as any access unit.
#include <cstdint>
#include <string>
#include <vector>

namespace clitest {

using bytes_t = std::vector<std::uint8_t>;

inline void nal(bytes_t& out, std::initializer_list<std::uint8_t> header_and_payload,
                bool long_start_code = true) {
  if (long_start_code) out.push_back(0);
  out.insert(out.end(), {0, 0, 1});
  out.insert(out.end(), header_and_payload);
}

// H.264 pictures: SPS, PPS and an IDR slice for a key picture, one P slice for the others; the
// second slice of a picture (first_mb_in_slice != 0) where two_slices asks for it.
inline bytes_t h264_stream(int pictures, int gop, bool two_slices = false, bool delimiters = false) {
  bytes_t out;
  for (int i = 0; i < pictures; ++i) {
    const auto seed = static_cast<std::uint8_t>(i);
    if (delimiters) nal(out, {0x09, 0xF0});
    if (i % gop == 0) {
      nal(out, {0x67, 0x42, 0x00, 0x1E, 0xAB});
      nal(out, {0x68, 0xCE, 0x3C, 0x80});
      nal(out, {0x65, 0x88, 0x84, seed, 0x21});
      if (two_slices) nal(out, {0x65, 0x40, 0x11, seed}, false);
    } else {
      nal(out, {0x41, 0x9A, 0x02, seed});
      if (two_slices) nal(out, {0x41, 0x50, 0x03, seed}, false);
    }
  }
  return out;
}

// H.265 pictures: VPS, SPS, PPS and an IDR_W_RADL slice (type 19) for a key picture, a
// TRAIL_R slice (type 1) for the others; a prefix SEI (type 39) before each picture.
inline bytes_t h265_stream(int pictures, int gop) {
  bytes_t out;
  for (int i = 0; i < pictures; ++i) {
    const auto seed = static_cast<std::uint8_t>(i);
    if (i % gop == 0) {
      nal(out, {0x40, 0x01, 0x0C, 0x01});
      nal(out, {0x42, 0x01, 0x01, 0x01});
      nal(out, {0x44, 0x01, 0xC1, 0x72});
    }
    nal(out, {0x4E, 0x01, 0x05, seed});
    if (i % gop == 0) {
      nal(out, {0x26, 0x01, 0xAF, seed});
    } else {
      nal(out, {0x02, 0x01, 0xD0, seed});
    }
  }
  return out;
}

}  // namespace clitest
