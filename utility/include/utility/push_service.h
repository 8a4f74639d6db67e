#pragma once
// "uid.impl.utility.push_service": a UDP conversation with a push server for one device serial
// number. It sends a heartbeat every period, reports a timeout when no answer has come for too
// long, and hands each push message for its serial number to the client's callback. The last
// release of the object closes it.
#include <cstddef>
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"
#include "utility/push_message.h"

namespace utility::push_service {

inline constexpr char uid[] = "uid.impl.utility.push_service";
inline constexpr std::size_t slot_count = 5;

// The client callback's call function: (void* extra, int32 status, push_message_t* message).
// status::ok with a message; status::no_heartbeat with null when the server has not answered for
// too long. The record lives for the call only. A callback that carries a strand runs on it.
using message_f = void(std::int32_t, push_message_t*);

// Every slot answers status::not_ready for a failure inside.
// int32 init(object, host, port, sn): the server (a dotted IPv4 address or a name) and the
// serial number. status::ok or bad_argument.
inline constexpr nexa::slot_id_t<0, std::int32_t(void*, const char*, std::uint32_t, const char*)>
    init{};
// int32 start(object): status::ok, not_ready (not initialised, closed), started_twice,
// bad_argument (the host does not resolve to an IPv4 address).
inline constexpr nexa::slot_id_t<1, std::int32_t(void*)> start{};
inline constexpr nexa::slot_id_t<2, std::int32_t(void*)> stop{};
// int32 set_callback(object, callback): the client callback (null removes it). Retained: the
// caller releases its own reference.
inline constexpr utility::callback_slot_id_t<3, std::int32_t(void*, callback_m*),
                                             handover_t::retains>
    set_callback{};
// int32 close(object): stops, and waits for calls of the callback on other threads.
inline constexpr nexa::slot_id_t<4, std::int32_t(void*)> close{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace utility::push_service
