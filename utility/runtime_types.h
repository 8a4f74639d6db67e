#pragma once
// The runtime and outside types that utility's components use, each bound once per process.
//
// nexa's own types come through nexa's bindings (nexa/types/). Some types are waited for: a
// type that a library on another thread is still loading becomes usable once its
// registration is done. The wait is bounded, so a type whose library never loads (a missing
// "wirekit.dll", say) gives the caller a clear failure instead of a hang.
#include <cstdint>

#include <nexa/bio.h>
#include <nexa/type_binding.h>
#include <nexa/types/event.h>
#include <nexa/types/mutex.h>
#include <nexa/types/strand.h>
#include <nexa/types/timer.h>
#include <nexa/types/times.h>

namespace utility {

inline constexpr nexa::type_binding_t& event_type = nexa::event_type::binding;
inline constexpr nexa::type_binding_t& mutex_type = nexa::mutex_type::binding;
inline constexpr nexa::type_binding_t& times_type = nexa::times_type::binding;
inline constexpr nexa::type_binding_t& timer_type = nexa::timer_type::binding;
inline constexpr nexa::type_binding_t& strand_type = nexa::strand_type::binding;

inline nexa::type_binding_t udp_socket_type{"uid.impl.nexa.net.udp_socket",
                                            nexa::type_binding_t::waits};
inline nexa::type_binding_t xml_type{"uid.impl.xml.xml"};
inline nexa::type_binding_t bitmap_type{"uid.impl.bitmap.yuv"};

// How long a waited-for type may take to register before its user gives up.
inline constexpr std::uint32_t kTypeWaitMs = 5000;

// The self table of a type that is waited for: null when it has not registered within
// timeout_ms (kTypeWaitMs unless a test asks for less).
vtbl_m* waited_type(nexa::type_binding_t& type, std::uint32_t timeout_ms = kTypeWaitMs);

}  // namespace utility
