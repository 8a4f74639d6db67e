#pragma once
// Where the frame records of a version 1 or 2 file end: every reader of the format takes the
// optional end trailer the same way.
//
// A file may end with a 32-byte block that begins with the letters "rkv" and a u32 holding the
// file offset where its frame records end. Without that block the records run to the end of the
// file. An offset that cannot be right (inside the header, or past the trailer's own start)
// is not believed: the records then run up to the trailer, so a damaged trailer never hides
// frames that are there.
#include <cstdint>

#include "rkv/format.h"

namespace rkv {

// `last_bytes` are the file's last kEndTrailerSize bytes, or null when the file is shorter than
// its header and a trailer together (or they could not be read).
constexpr std::int64_t frames_end_v1_v2(const std::uint8_t* last_bytes, std::int64_t file_size,
                                        std::int64_t header_size) {
  if (last_bytes == nullptr || file_size < header_size + static_cast<std::int64_t>(kEndTrailerSize)) {
    return file_size;
  }
  for (std::size_t i = 0; i < kEndTrailerTagSize; ++i) {
    if (last_bytes[i] != static_cast<std::uint8_t>(kEndTrailerTag[i])) return file_size;
  }
  const std::uint8_t* end_bytes = last_bytes + kEndTrailerBlockSize;
  const std::int64_t end = static_cast<std::int64_t>(end_bytes[0]) | static_cast<std::int64_t>(end_bytes[1]) << 8 |
                           static_cast<std::int64_t>(end_bytes[2]) << 16 |
                           static_cast<std::int64_t>(end_bytes[3]) << 24;
  const std::int64_t trailer_start = file_size - static_cast<std::int64_t>(kEndTrailerSize);
  return end > header_size && end <= trailer_start ? end : trailer_start;
}

}  // namespace rkv
