#pragma once
// "uid.impl.utility.local_record": writes a version 3 recording from frames handed over one at a
// time and completes the file (index, trailer, header with the times) at close or when its last
// reference goes. A failed write is never reported as success: that write_frame, every later one
// and close answer status::cannot_create, and the file is cut back to its last whole record.
#include <cstddef>
#include <cstdint>

#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"

namespace utility {

// The path field of record_open_params, terminator included.
inline constexpr std::size_t kRecordPathSize = 256;

#pragma pack(push, 1)

// Given by value to open. Packed: 424 bytes on every platform.
struct record_open_params {
  char path[kRecordPathSize];       // NUL-terminated narrow text
  std::uint32_t stream_params[7];   // stream_param_1 to _7 of the header
  std::uint32_t extra_value;
  char text_1[header_text_size];    // no terminator needed when the text fills the field
  char text_2[header_text_size];
};

// Given by pointer to write_frame; the recorder reads only the fields after the first six bytes.
struct record_frame {
  std::uint8_t caller_bytes[6];
  std::int16_t type;        // the frame type to store
  std::uint64_t timestamp;  // milliseconds, any epoch
  std::uint32_t length;     // payload bytes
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

namespace record {

inline constexpr char uid[] = "uid.impl.utility.local_record";
inline constexpr std::size_t slot_count = 5;

// The slots take the object first; a null object answers status::bad_argument. A failure inside
// open, write_frame or close that has no status of its own answers status::cannot_create.

// int32 open(object, params): creates the file (replacing one that is there). status::ok,
// not_ready (already open), cannot_create.
inline constexpr nexa::slot_id_t<0, std::int32_t(void*, record_open_params)> open{};
// int32 write_frame(object, frame, seconds*): appends the frame; *seconds (required) gets the
// seconds recorded so far. status::ok, bad_argument (no frame, payload or seconds), not_ready
// (not open), cannot_create (a write failed, now or before).
inline constexpr nexa::slot_id_t<1, std::int32_t(void*, const record_frame*, std::uint32_t*)>
    write_frame{};
// int32 set_params_a(object, p1, p2, p3, p4): stream_param_1 to _4 of the header;
// set_params_b(object, p6, p7, p5): stream_param_6, _7 and _5. status::ok or not_ready.
inline constexpr nexa::slot_id_t<2, std::int32_t(void*, std::uint32_t, std::uint32_t,
                                                 std::uint32_t, std::uint32_t)>
    set_params_a{};
inline constexpr nexa::slot_id_t<3, std::int32_t(void*, std::uint32_t, std::uint32_t,
                                                 std::uint32_t)>
    set_params_b{};
// int32 close(object): completes the file. status::ok, not_ready (not open), cannot_create.
inline constexpr nexa::slot_id_t<4, std::int32_t(void*)> close{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace record
}  // namespace utility
