#pragma once
// The records a client hands to "uid.impl.utility.local_record", laid out byte for byte as
// they cross the component table on every platform.
#include <cstddef>
#include <cstdint>

#include "rkv/format.h"

namespace utility {

inline constexpr std::size_t kRecordPathSize = 256;

#pragma pack(push, 1)

// Given by value to open.
struct record_open_params {
  char path[kRecordPathSize];  // NUL-terminated narrow text
  std::uint32_t stream_params[7];
  std::uint32_t extra_value;
  char text_1[rkv::kTextFieldSize];
  char text_2[rkv::kTextFieldSize];
};

// Given by pointer to write_frame; the recorder reads only the fields after the first six bytes.
struct record_frame {
  std::uint8_t caller_bytes[6];
  std::int16_t type;
  std::uint64_t timestamp;  // milliseconds, any epoch
  std::uint32_t length;
  const std::uint8_t* payload;
};

#pragma pack(pop)

static_assert(sizeof(record_open_params) == 424);
static_assert(offsetof(record_open_params, stream_params) == 256);
static_assert(offsetof(record_open_params, extra_value) == 284);
static_assert(offsetof(record_open_params, text_1) == 288);
static_assert(offsetof(record_open_params, text_2) == 356);
static_assert(offsetof(record_frame, type) == 6);
static_assert(offsetof(record_frame, timestamp) == 8);
static_assert(offsetof(record_frame, length) == 16);
static_assert(offsetof(record_frame, payload) == 20);
static_assert(sizeof(record_frame) == 20 + sizeof(void*));
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(record_frame) == 24, "the frame given to write_frame is 24 bytes on 32-bit Windows");
#elif defined(_WIN64)
static_assert(sizeof(record_frame) == 28, "the frame given to write_frame is 28 bytes on 64-bit Windows");
#endif

// Self slots of the recorder, each with the object first.
namespace record_slot {
inline constexpr std::size_t open = 0;
inline constexpr std::size_t write_frame = 1;
inline constexpr std::size_t set_params_a = 2;
inline constexpr std::size_t set_params_b = 3;
inline constexpr std::size_t close = 4;
inline constexpr std::size_t count = 5;
}  // namespace record_slot

using record_open_f = std::int32_t (*)(void*, record_open_params);
using record_write_frame_f = std::int32_t (*)(void*, const record_frame*, std::uint32_t*);
using record_set_params_a_f = std::int32_t (*)(void*, std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t);
using record_set_params_b_f = std::int32_t (*)(void*, std::uint32_t, std::uint32_t,
                                               std::uint32_t);
using record_close_f = std::int32_t (*)(void*);

}  // namespace utility
