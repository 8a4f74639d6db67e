#pragma once
// The host's view of the plug-in's component types and the bitmap type: uids, self slots with
// their signatures, and holders. The CLI reaches the components through these tables only.
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/object_holder.h>

#include "companions/yuvbitmap/include/yuvbitmap/interface.h"
#include "utility/media/playback_frame_info.h"
#include "utility/media/record_abi.h"
#include "utility/network/push_message.h"
#include "utility/network/search_records.h"

namespace cli {

using nexa::slot_id_t;

namespace playback {
inline nexa::type_binding_t binding{"uid.impl.utility.local_playback"};
inline constexpr std::int32_t pull_mode = 1;
inline constexpr std::int32_t thread_mode = 2;
using int_p = std::int32_t*;
inline constexpr slot_id_t<0, std::int32_t(void*, const char*, int_p, int_p, std::uint64_t*, int_p,
                                           int_p, int_p, int_p, int_p, int_p, int_p, char*, char*,
                                           std::int32_t)>
    open{};
inline constexpr slot_id_t<1, std::uint8_t(void*, playback_frame_info_*)> read_frame{};
inline constexpr slot_id_t<2, std::int32_t(void*, callback_m*)> set_callback{};
inline constexpr slot_id_t<3, std::uint8_t(void*)> play{};
inline constexpr slot_id_t<8, void(void*, std::int32_t)> set_speed{};
inline constexpr slot_id_t<9, double(void*)> get_progress{};
inline constexpr slot_id_t<10, void(void*, double)> seek{};
inline constexpr slot_id_t<12, std::int32_t(void*)> close{};
using holder_t = nexa::object_holder_t<binding, 13>;
}  // namespace playback

namespace record {
inline nexa::type_binding_t binding{"uid.impl.utility.local_record"};
inline constexpr slot_id_t<0, std::int32_t(void*, utility::record_open_params)> open{};
inline constexpr slot_id_t<1, std::int32_t(void*, const utility::record_frame*, std::uint32_t*)>
    write_frame{};
inline constexpr slot_id_t<4, std::int32_t(void*)> close{};
using holder_t = nexa::object_holder_t<binding, utility::record_slot::count>;
}  // namespace record

namespace recover {
inline nexa::type_binding_t binding{"uid.impl.utility.local_recover"};
inline constexpr slot_id_t<0, std::int32_t(void*)> recover{};
using holder_t = nexa::object_holder_t<binding, 1>;
}  // namespace recover

namespace capture {
inline nexa::type_binding_t binding{"uid.impl.utility.local_capture"};
// Called without an object: path, a record whose first field is the bitmap object, format.
inline constexpr slot_id_t<0, std::int32_t(const char*, void*, std::int32_t)> capture{};
}  // namespace capture

namespace bitmap {
inline nexa::type_binding_t binding{yuvbitmap::kUid};
inline constexpr slot_id_t<yuvbitmap::load_i420,
                           std::uint8_t(void*, std::int32_t, std::int32_t, const std::uint8_t*,
                                        const std::uint8_t*, const std::uint8_t*, std::int32_t,
                                        std::int32_t)>
    load_i420{};
using holder_t = nexa::object_holder_t<binding, yuvbitmap::kSelfSlots>;
}  // namespace bitmap

namespace search {
inline nexa::type_binding_t binding{"uid.impl.utility.device_search"};
using text = const char*;
inline constexpr slot_id_t<0, std::int32_t(void*, std::int32_t, text, text, text, std::int32_t,
                                           callback_m*)>
    start{};
inline constexpr slot_id_t<1, std::int32_t(void*)> search{};
inline constexpr slot_id_t<2, std::int32_t(void*, text, text, text, text, text)> set_ip{};
inline constexpr slot_id_t<3, std::int32_t(void*, text, text, text, std::int32_t, text, text, text,
                                           std::int32_t, text, text)>
    set_config{};
inline constexpr slot_id_t<4, std::int32_t(void*)> stop{};
using holder_t = nexa::object_holder_t<binding, 5>;
// The result callback: one device and a status (0 read, 1 unreadable answer).
using result_f = void(utility::device_info_t, std::int32_t);
}  // namespace search

namespace push {
inline nexa::type_binding_t binding{"uid.impl.utility.push_service"};
inline constexpr slot_id_t<0, std::int32_t(void*, const char*, std::uint32_t, const char*)> init{};
inline constexpr slot_id_t<1, std::int32_t(void*)> start{};
inline constexpr slot_id_t<2, std::int32_t(void*)> stop{};
inline constexpr slot_id_t<3, std::int32_t(void*, callback_m*)> set_callback{};
inline constexpr slot_id_t<4, std::int32_t(void*)> close{};
using holder_t = nexa::object_holder_t<binding, 5>;
// The client callback: a status and the message (null for timeouts and errors).
using message_f = void(std::int32_t, push_message_t*);
}  // namespace push

namespace dns {
inline nexa::type_binding_t binding{"uid.impl.utility.domain_name_service"};
inline constexpr slot_id_t<0, void(void*, std::int32_t, const char*)> open{};
inline constexpr slot_id_t<2, void(void*, const char*, char*)> lookup{};
inline constexpr slot_id_t<3, void(void*)> stop{};
using holder_t = nexa::object_holder_t<binding, 4>;
}  // namespace dns

}  // namespace cli
