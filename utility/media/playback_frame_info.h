#pragma once
// The records that the recording readers and the playback component pass around: the frame
// record of the component's contract, and what a reader's open reports.
#include <cstddef>
#include <cstdint>

#include "utility/playback.h"

// What a reader's open reports about a recording; zeroed by the caller before the call.
struct playback_file_info {
  std::int32_t version;
  std::int32_t reserved;
  std::uint64_t duration;  // milliseconds
  // stream_param_1, _3, _4, _2, _5, _6, _7 of the header, in this order.
  std::int32_t values[7];
  // text_2 and text_1 of the header: at most utility::header_text_size bytes each, no
  // terminator of their own.
  char first_text[68];
  char second_text[72];
};

static_assert(sizeof(playback_file_info) == 184);
static_assert(offsetof(playback_file_info, duration) == 8);
static_assert(offsetof(playback_file_info, first_text) == 44);
static_assert(offsetof(playback_file_info, second_text) == 112);
static_assert(sizeof(playback_file_info::first_text) == utility::header_text_size);
