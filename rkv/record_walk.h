#pragma once
// How every reader of the format walks the frame records: which version a magic names, how a
// record header reads, how many bytes a record takes, when its payload lies whole in the frame
// area, and where a version 3 frame area gives way to the seek index. The converter's reader,
// the players, the recorder's salvage and the repair of damaged recordings all judge records by
// these rules, so none of them takes a record another would refuse.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rkv/format.h"

namespace rkv {

// What differs between the versions when records are walked.
struct layout_t {
  int version = 0;                // 1, 2 or 3; 0 for no recording
  std::size_t header_size = 0;    // the file header
  std::size_t frame_head_size = 0;  // a record header
  bool padded = false;            // payloads followed by zeros up to a multiple of 4
};

constexpr layout_t layout_of(int version) {
  switch (version) {
    case 1: return {1, kHeadSizeV1, kFrameHeadSizeV1, false};
    case 2: return {2, kHeadSizeV2, kFrameHeadSizeV2, false};
    case 3: return {3, kHeadSizeV3, kFrameHeadSizeV2, true};
    default: return {};
  }
}

// The version whose magic the kMagicSize bytes hold, compared as a NUL-terminated text (bytes
// after the terminator take no part), or 0.
inline int version_of_magic(const void* magic_bytes) {
  char magic[kMagicSize + 1] = {};
  std::memcpy(magic, magic_bytes, kMagicSize);
  if (std::strcmp(magic, kMagicV1) == 0) return 1;
  if (std::strcmp(magic, kMagicV2) == 0) return 2;
  if (std::strcmp(magic, kMagicV3) == 0) return 3;
  return 0;
}

// A record header as stored, whatever its version (version 1 times are 32-bit).
struct frame_head_t {
  std::uint32_t type = 0;
  std::uint64_t time = 0;
  std::uint32_t length = 0;
};

inline frame_head_t decode_frame_head(const layout_t& layout, const std::uint8_t* bytes) {
  frame_head_t head;
  std::memcpy(&head.type, bytes, 4);
  if (layout.frame_head_size == kFrameHeadSizeV1) {
    std::uint32_t time = 0;
    std::memcpy(&time, bytes + 4, 4);
    head.time = time;
    std::memcpy(&head.length, bytes + 8, 4);
  } else {
    std::memcpy(&head.time, bytes + 4, 8);
    std::memcpy(&head.length, bytes + 12, 4);
  }
  return head;
}

// The players take a record's length as a signed 32-bit count: a longer one reads as negative.
inline constexpr std::uint32_t kLongestPayload = 0x7FFFFFFF;

// Bytes a payload takes in the file: its length, and in version 3 the padding after it.
constexpr std::uint64_t payload_span(const layout_t& layout, std::uint32_t length) {
  return layout.padded ? std::uint64_t{length} + padding_after_payload_v3(length) : length;
}

// Bytes from a record's start to the next record's start (64-bit: no length wraps around).
constexpr std::uint64_t record_span(const layout_t& layout, std::uint32_t length) {
  return layout.frame_head_size + payload_span(layout, length);
}

// Whether the payload of a record whose header ends at `payload_at` lies whole before
// `area_end`. A length of 0 is no record: every reader ends its walk there. The padding of a
// version 3 record is not asked for: a file cut right after a payload still holds the frame.
constexpr bool payload_whole(std::uint32_t length, std::int64_t payload_at, std::int64_t area_end) {
  return length != 0 && payload_at <= area_end &&
         static_cast<std::int64_t>(length) <= area_end - payload_at;
}

// Where a version 3 seek index begins, judged from the file's last four bytes, or -1 when they
// cannot be the size of a table between the header and them (a file never closed ends in
// payload bytes; a damaged one may say anything).
constexpr std::int64_t index_start_v3(std::uint32_t index_bytes, std::int64_t file_size) {
  const auto fixed = static_cast<std::int64_t>(kHeadSizeV3 + kIndexTrailerSize);
  if (file_size < fixed || index_bytes % sizeof(_RK_VIDEO_INDEX) != 0 ||
      static_cast<std::int64_t>(index_bytes) > file_size - fixed) {
    return -1;
  }
  return file_size - static_cast<std::int64_t>(kIndexTrailerSize) - index_bytes;
}

}  // namespace rkv
