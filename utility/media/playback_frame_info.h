#pragma once
// The records that the recording readers, the playback component and its clients pass around.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One frame. A record with a non-null data owns the payload block (a nexa heap block); whoever
// receives it returns it with mem_free.
struct playback_frame_info_ {
  std::int32_t type;    // as stored (versions 1 and 2) or remapped (version 3)
  std::int32_t length;  // payload bytes as stored in the record
  std::uint64_t time;   // milliseconds
  std::uint8_t* data;   // the payload, or null when it was not asked for
  std::uint8_t display;  // 1 = to be shown; 0 = only to be decoded
};

#pragma pack(pop)

// What a reader's open reports about a recording; zeroed by the caller before the call.
struct playback_file_info {
  std::int32_t version;
  std::int32_t reserved;
  std::uint64_t duration;  // milliseconds
  // stream_param_1, _3, _4, _2, _5, _6, _7 of the header, in this order.
  std::int32_t values[7];
  // text_2 and text_1 of the header: at most 68 bytes each, no terminator of their own.
  char first_text[68];
  char second_text[72];
};

static_assert(sizeof(playback_frame_info_) == 17 + sizeof(void*));
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(playback_frame_info_) == 21, "the frame record is 21 bytes on 32-bit Windows");
#elif defined(_WIN64)
static_assert(sizeof(playback_frame_info_) == 25, "the frame record is 25 bytes on 64-bit Windows");
#endif
static_assert(sizeof(playback_file_info) == 184);
static_assert(offsetof(playback_file_info, duration) == 8);
static_assert(offsetof(playback_file_info, first_text) == 44);
static_assert(offsetof(playback_file_info, second_text) == 112);
