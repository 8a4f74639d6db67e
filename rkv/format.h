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

// Frame codes as the records store them. Version 3 writers store what they are handed by
// map_frame_type below; version 1 and 2 files carry their writers' codes, any code below
// kFirstInvalidCodeV1V2 being a record.
namespace frame_code {
inline constexpr std::uint32_t picture = 0;
// Version 3: the first key picture after other pictures. Versions 1 and 2: a picture.
inline constexpr std::uint32_t key_picture = 1;
// Version 3: a later key picture of the same run. Versions 1 and 2: a picture.
inline constexpr std::uint32_t key_picture_again = 2;
inline constexpr std::uint32_t other_5 = 5;  // other frames (audio, private data)
inline constexpr std::uint32_t other_6 = 6;
inline constexpr std::uint32_t forward_only = 9;  // taken when reading forward only
// Versions 1 and 2: pictures of an H.265 stream.
inline constexpr std::uint32_t first_h265 = 32;
inline constexpr std::uint32_t last_h265 = 34;
// The converter copies records up to this code; a record above it ends its walk.
inline constexpr std::uint32_t last_copied = 48;
inline constexpr std::uint32_t first_invalid_v1v2 = 64;
}  // namespace frame_code

constexpr bool is_h265_code(std::uint32_t code) {
  return code >= frame_code::first_h265 && code <= frame_code::last_h265;
}

// Frame codes a player takes as records when reading forward: versions 1 and 2 any code below
// 64, version 3 the codes its recorder writes and 9.
constexpr bool player_takes(int version, std::uint32_t code) {
  if (version == 3) {
    return code <= frame_code::key_picture_again || code == frame_code::other_5 ||
           code == frame_code::other_6 || code == frame_code::forward_only;
  }
  return code < frame_code::first_invalid_v1v2;
}

// Frame codes whose payload is a picture, an access unit that begins with the start code.
constexpr bool holds_picture(int version, std::uint32_t code) {
  if (version == 3) return code <= frame_code::key_picture_again;
  return code <= frame_code::key_picture_again || is_h265_code(code);
}

// The types a version 3 writer is handed with each frame.
namespace input_type {
inline constexpr std::int16_t picture = 0;
inline constexpr std::int16_t key_picture = 1;
inline constexpr std::int16_t other_5 = 5;
inline constexpr std::int16_t other_6 = 6;
}  // namespace input_type

// Maps a writer's input type to the version 3 stored code; false for a type a recording does
// not take. key_seen carries the state from frame to frame (a non-key picture clears it).
// Every writer of version 3 follows this rule.
constexpr bool map_frame_type(std::int16_t input, bool& key_seen, std::uint32_t& stored) {
  switch (input) {
    case input_type::picture:
      key_seen = false;
      stored = frame_code::picture;
      return true;
    case input_type::key_picture:
      stored = key_seen ? frame_code::key_picture_again : frame_code::key_picture;
      key_seen = true;
      return true;
    case input_type::other_5:
      stored = frame_code::other_5;
      return true;
    case input_type::other_6:
      stored = frame_code::other_6;
      return true;
    default:
      return false;
  }
}

// The types players report in their frame records: versions 1 and 2 the stored code; version 3
// folds its codes into these three.
namespace reported_type {
inline constexpr std::int32_t picture = 0;
inline constexpr std::int32_t key_picture = 1;  // version 3 codes 1 and 2
inline constexpr std::int32_t other = 2;        // version 3 codes 5 and 6
// Types from other to this one are the frames besides pictures that a playing thread hands to
// its client (with their payloads); it passes over the types above.
inline constexpr std::int32_t last_handed_over = 8;
}  // namespace reported_type

constexpr std::int32_t reported_type_v3(std::uint32_t code) {
  switch (code) {
    case frame_code::key_picture:
    case frame_code::key_picture_again: return reported_type::key_picture;
    case frame_code::other_5:
    case frame_code::other_6: return reported_type::other;
    default: return static_cast<std::int32_t>(code);
  }
}

// Whether a reported type is a picture: version 3 reports pictures as 0 or 1; versions 1 and 2
// hand out the stored codes, where 2 is a picture too and 32 to 34 are H.265 pictures.
constexpr bool is_reported_picture(int version, std::int32_t type) {
  if (version == 3) return type == reported_type::picture || type == reported_type::key_picture;
  return type >= 0 && holds_picture(version, static_cast<std::uint32_t>(type));
}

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
