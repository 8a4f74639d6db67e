#pragma once
// The runtime and outside types that utility's components use, each bound once per process.
//
// Some are waited for: a type that a library on another thread is still loading becomes
// usable once its registration is done. The wait is bounded, so a type whose library never
// loads (a missing "wirekit.dll", say) gives the caller a clear failure instead of a hang.
#include <cstdint>

#include <nexa/bio.h>
#include <nexa/type_binding.h>

namespace utility {

inline nexa::type_binding_t event_type{"uid.impl.nexa.ipc.event2"};
inline nexa::type_binding_t mutex_type{"uid.impl.nexa.ipc.mutex"};
inline nexa::type_binding_t times_type{"uid.impl.nexa.times"};
inline nexa::type_binding_t timer_type{"uid.impl.nexa.timer"};
inline nexa::type_binding_t strand_type{"uid.impl.nexa.strand"};
inline nexa::type_binding_t udp_socket_type{"uid.impl.nexa.net.udp_socket"};
inline nexa::type_binding_t xml_type{"uid.impl.xml.xml"};
inline nexa::type_binding_t bitmap_type{"uid.impl.bitmap.yuv"};

// How long a waited-for type may take to register before its user gives up.
inline constexpr std::uint32_t kTypeWaitMs = 5000;

// The self table of a type that is waited for: null when it has not registered within
// timeout_ms (kTypeWaitMs unless a test asks for less).
vtbl_m* waited_type(nexa::type_binding_t& type, std::uint32_t timeout_ms = kTypeWaitMs);

}  // namespace utility
