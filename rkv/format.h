#pragma once
// The rkv recording container, versions 1 to 3.
//
// A file is a fixed-size header whose first 32 bytes are the version magic, then frame records
// (record header + payload). Version 3 pads each payload with zeros to a multiple of 4 and ends
// with a seek index; versions 1 and 2 may end with a 36-byte trailer giving where the frame
// records end. All integers are little-endian, and no structure has padding between fields:
// the records below are packed and their sizes and offsets are checked at compile time, so the
// 32-bit Windows build and the 64-bit Linux build read the same bytes.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace rkv {

static_assert(std::endian::native == std::endian::little,
              "rkv records are read and written as little-endian memory images");

inline constexpr std::size_t kMagicSize = 32;
inline constexpr char kMagicV1[] = "rkv v1.0";
inline constexpr char kMagicV2[] = "rkv v2.0";
inline constexpr char kMagicV3[] = "rkv v3.0";

inline constexpr std::size_t kHeadSizeV1 = 256;
inline constexpr std::size_t kHeadSizeV2 = 224;
inline constexpr std::size_t kHeadSizeV3 = 224;

inline constexpr std::size_t kFrameHeadSizeV1 = 12;
inline constexpr std::size_t kFrameHeadSizeV2 = 16;  // versions 2 and 3

inline constexpr std::size_t kTextFieldSize = 68;
inline constexpr std::size_t kTimeTextSize = 24;  // version 1 start and end times

// Every video payload is an access unit in start-code form.
inline constexpr std::uint8_t kStartCode[4] = {0x00, 0x00, 0x00, 0x01};

// Version 3 payloads are followed by zero bytes up to the next multiple of this.
inline constexpr std::uint32_t kPayloadAlignmentV3 = 4;

constexpr std::uint32_t padding_after_payload_v3(std::uint32_t length) {
  return (kPayloadAlignmentV3 - length % kPayloadAlignmentV3) % kPayloadAlignmentV3;
}

// Version 3 seek index: one entry per interval of recording time, then a u32 trailer holding
// the table's size in bytes.
inline constexpr std::uint32_t kIndexIntervalMs = 3000;
inline constexpr std::size_t kIndexTrailerSize = 4;

// Versions 1 and 2 may end with a 32-byte block starting with these letters, then a u32
// holding the file offset where the frame records end.
inline constexpr char kEndTrailerTag[] = "rkv";
inline constexpr std::size_t kEndTrailerTagSize = 3;
inline constexpr std::size_t kEndTrailerBlockSize = 32;
inline constexpr std::size_t kEndTrailerSize = kEndTrailerBlockSize + 4;

#pragma pack(push, 1)

struct RkVideoFileHead_V1 {
  char magic[kMagicSize];
  std::uint32_t unused_32;
  std::uint32_t stream_param_1;
  std::uint32_t stream_param_2;
  std::uint32_t stream_param_3;
  std::uint32_t stream_param_4;
  std::uint32_t stream_param_5;
  std::uint32_t stream_param_6;
  std::uint32_t stream_param_7;
  std::uint32_t duration_seconds;
  char start_time[kTimeTextSize];  // "yyyy-m-d h:m:s", local time, NUL-padded
  char end_time[kTimeTextSize];
  std::uint32_t unused_116;
  char text_1[kTextFieldSize];  // no terminator when the text fills the field
  char text_2[kTextFieldSize];
};

// Versions 2 and 3 share one header layout; they are separate types so that code handling one
// version cannot be handed the other's header by mistake.
struct RkVideoFileHeadV2Layout {
  char magic[kMagicSize];
  std::uint32_t head_size;
  std::uint32_t stream_param_1;
  std::uint32_t stream_param_2;
  std::uint32_t stream_param_3;
  std::uint32_t stream_param_4;
  std::uint32_t stream_param_5;
  std::uint32_t stream_param_6;
  std::uint32_t stream_param_7;
  std::uint32_t duration_seconds;
  std::uint64_t start_time;  // milliseconds
  std::uint64_t end_time;
  std::uint32_t extra_value;
  char text_1[kTextFieldSize];
  char text_2[kTextFieldSize];
};
struct RkVideoFileHead_V2 : RkVideoFileHeadV2Layout {};
struct RkVideoFileHead_V3 : RkVideoFileHeadV2Layout {};

struct VideoFrameHead_V1 {
  std::uint32_t frame_type;
  std::uint32_t timestamp;  // milliseconds
  std::uint32_t length;     // payload bytes
};

struct VideoFrameHead_V2 {
  std::uint32_t frame_type;
  std::uint64_t timestamp;  // milliseconds
  std::uint32_t length;     // payload bytes, padding not counted
};

// Offset of a frame record counted from the end of the version 3 header; 0 also marks an
// interval without a seek point.
struct _RK_VIDEO_INDEX {
  std::uint32_t offset;
};

#pragma pack(pop)

static_assert(sizeof(RkVideoFileHead_V1) == kHeadSizeV1);
static_assert(offsetof(RkVideoFileHead_V1, unused_32) == 32);
static_assert(offsetof(RkVideoFileHead_V1, stream_param_1) == 36);
static_assert(offsetof(RkVideoFileHead_V1, stream_param_7) == 60);
static_assert(offsetof(RkVideoFileHead_V1, duration_seconds) == 64);
static_assert(offsetof(RkVideoFileHead_V1, start_time) == 68);
static_assert(offsetof(RkVideoFileHead_V1, end_time) == 92);
static_assert(offsetof(RkVideoFileHead_V1, unused_116) == 116);
static_assert(offsetof(RkVideoFileHead_V1, text_1) == 120);
static_assert(offsetof(RkVideoFileHead_V1, text_2) == 188);

static_assert(sizeof(RkVideoFileHead_V2) == kHeadSizeV2);
static_assert(sizeof(RkVideoFileHead_V3) == kHeadSizeV3);
static_assert(offsetof(RkVideoFileHeadV2Layout, head_size) == 32);
static_assert(offsetof(RkVideoFileHeadV2Layout, stream_param_1) == 36);
static_assert(offsetof(RkVideoFileHeadV2Layout, stream_param_7) == 60);
static_assert(offsetof(RkVideoFileHeadV2Layout, duration_seconds) == 64);
static_assert(offsetof(RkVideoFileHeadV2Layout, start_time) == 68);
static_assert(offsetof(RkVideoFileHeadV2Layout, end_time) == 76);
static_assert(offsetof(RkVideoFileHeadV2Layout, extra_value) == 84);
static_assert(offsetof(RkVideoFileHeadV2Layout, text_1) == 88);
static_assert(offsetof(RkVideoFileHeadV2Layout, text_2) == 156);

static_assert(sizeof(VideoFrameHead_V1) == kFrameHeadSizeV1);
static_assert(offsetof(VideoFrameHead_V1, timestamp) == 4);
static_assert(offsetof(VideoFrameHead_V1, length) == 8);
static_assert(sizeof(VideoFrameHead_V2) == kFrameHeadSizeV2);
static_assert(offsetof(VideoFrameHead_V2, timestamp) == 4);
static_assert(offsetof(VideoFrameHead_V2, length) == 12);
static_assert(sizeof(_RK_VIDEO_INDEX) == 4);

}  // namespace rkv
