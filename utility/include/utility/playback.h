#pragma once
// "uid.impl.utility.local_playback": plays a recording from disk. A host opens a file, then
// either pulls its frames one at a time (pull mode) or lets the component's playback thread hand
// them to its frame callback at the pace of their times (thread mode), with play, pause, resume,
// stop, speed, seek by percentage and single steps both ways. Frame times are milliseconds from
// the recording's first frame.
#include <cstddef>
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"

#pragma pack(push, 1)

// One frame, as read_frame fills it and the frame callback receives it (by address). Packed:
// 17 bytes and a pointer on every platform.
struct playback_frame_info_ {
  std::int32_t type;     // the frame type as the recording stores it (versions 3 remapped)
  std::int32_t length;   // payload bytes
  std::uint64_t time;    // milliseconds from the recording's first frame
  std::uint8_t* data;    // the payload (a nexa heap block), or null
  std::uint8_t display;  // 1 = to be shown; 0 = only to be decoded
};

#pragma pack(pop)

static_assert(sizeof(playback_frame_info_) == 17 + sizeof(void*));
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(playback_frame_info_) == 21, "the frame record is 21 bytes on 32-bit Windows");
#elif defined(_WIN64)
static_assert(sizeof(playback_frame_info_) == 25, "the frame record is 25 bytes on 64-bit Windows");
#endif

namespace utility::playback {

inline constexpr char uid[] = "uid.impl.utility.local_playback";
inline constexpr std::size_t slot_count = 13;

// The modes of open.
inline constexpr std::int32_t pull_mode = 1;
inline constexpr std::int32_t thread_mode = 2;

// open's two text out-buffers: header_text_size bytes each, filled up to the text's end with no
// terminator of the component's own, so the caller passes zeroed buffers one byte longer to get
// terminated texts.
inline constexpr std::size_t text_size = header_text_size;

// The frame callback's call function: (void* extra, playback_frame_info_* frame). Who frees the
// payload: in thread mode the callback receives video frames (types 0 and 1) whose payload stays
// the component's (valid for the call only), and frames of types 2 to 8 whose payload passes to
// the callback, which frees it with mem_free. The end of the recording is one call with an
// all-zero record. A callback that carries a strand runs on it, with a copy of the frame that
// lives until the call has run. A frame read by read_frame (pull mode) is always the caller's
// to free with mem_free.
using frame_callback_f = void(playback_frame_info_*);

using int_p = std::int32_t*;

// int32 open(object, path, version*, reserved*, duration_ms*, value1* .. value7*, text1, text2,
// mode): opens the recording in pull_mode or thread_mode. Every out-pointer may be null. The
// values are the header's stream values (stream_param_1, _3, _4, _2, _5, _6, _7 in this order);
// text1 and text2 (text_size bytes each, see above) get the header's second and first text.
// status::ok; status::bad_argument for a null path or another mode; status::not_ready when
// already open (or for a failure inside); or the reader's failure (status::cannot_open,
// not_a_recording, short_read).
inline constexpr nexa::slot_id_t<0, std::int32_t(void*, const char*, int_p, int_p, std::uint64_t*,
                                                 int_p, int_p, int_p, int_p, int_p, int_p, int_p,
                                                 char*, char*, std::int32_t)>
    open{};
// uint8 read_frame(object, record*): pull mode only. 1 with the next frame in time order (video
// before others on equal times); 0 at the end, when not open, not in pull mode, or on a failure.
inline constexpr nexa::slot_id_t<1, std::uint8_t(void*, playback_frame_info_*)> read_frame{};
// int32 set_callback(object, callback): the frame callback of thread mode (null removes it).
// Takes over the caller's reference (the one exception to the callback rule of components.h);
// without an open file the reference is dropped. Always 0.
inline constexpr utility::callback_slot_id_t<2, std::int32_t(void*, callback_m*),
                                             handover_t::adopts>
    set_callback{};
// uint8 play(object), stop, pause, resume: 1 when a file is open, else 0.
inline constexpr nexa::slot_id_t<3, std::uint8_t(void*)> play{};
inline constexpr nexa::slot_id_t<4, std::uint8_t(void*)> stop{};
inline constexpr nexa::slot_id_t<5, std::uint8_t(void*)> pause{};
inline constexpr nexa::slot_id_t<6, std::uint8_t(void*)> resume{};
// int32 get_speed(object) and set_speed(object, speed): the pace of thread mode: 1 real time, 2
// twice as fast, -2 half as fast, 0 without waits. get_speed answers 0 without an open file.
inline constexpr nexa::slot_id_t<7, std::int32_t(void*)> get_speed{};
inline constexpr nexa::slot_id_t<8, void(void*, std::int32_t)> set_speed{};
// double get_progress(object): how far playback is, 0 to 100 (0 without an open file).
inline constexpr nexa::slot_id_t<9, double(void*)> get_progress{};
// seek(object, percent): percent of the duration, 0 to 100 (others are ignored); playback goes on
// from the key picture at or before that point.
inline constexpr nexa::slot_id_t<10, void(void*, double)> seek{};
// step(object, direction): thread mode only. Direction 1 steps one picture back, any other value
// one forward; the picture is delivered to the frame callback with the pictures it depends on.
inline constexpr nexa::slot_id_t<11, void(void*, std::int32_t)> step{};
// int32 close(object): status::ok; status::not_ready when not open, or when called from inside
// a frame callback (the playback thread cannot wait for itself). Releasing the last reference
// closes an open file too.
inline constexpr nexa::slot_id_t<12, std::int32_t(void*)> close{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace utility::playback
