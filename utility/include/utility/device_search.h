#pragma once
// "uid.impl.utility.device_search": finds the devices on the machine's networks (broadcast and
// multicast search on every suitable adapter) and sends them orders. Each slot returns 0, or 1
// when it does not apply (started twice, not started, an order with no adapter to go through)
// or meets a failure inside.
#include <cstddef>
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"

namespace utility {

// A server's local network settings: three NUL-terminated dotted texts.
struct net_info_t {
  char ip[32];
  char mask[32];
  char gateway[32];
};
static_assert(sizeof(net_info_t) == 96);

#pragma pack(push, 1)
// One answering device, handed to the result callback by value. Texts are NUL-terminated and
// cut to their field; integers are little-endian. Packed: 794 bytes on every platform.
struct device_info_t {
  std::uint16_t port;
  char host[32];
  std::int32_t video_channel;
  std::int32_t ip_status;
  std::int32_t update;
  char dev_name[64];
  char dev_type[64];
  char sn[64];
  char mac[20];
  char wifi_mac[20];
  char lot[40];
  char ver[40];
  char murl[40];
  char upnp[40];
  char channel_name[260];
  char key[64];
  char from[32];
};
#pragma pack(pop)

static_assert(sizeof(device_info_t) == 794);
static_assert(offsetof(device_info_t, host) == 2);
static_assert(offsetof(device_info_t, video_channel) == 34);
static_assert(offsetof(device_info_t, update) == 42);
static_assert(offsetof(device_info_t, dev_name) == 46);
static_assert(offsetof(device_info_t, sn) == 174);
static_assert(offsetof(device_info_t, mac) == 238);
static_assert(offsetof(device_info_t, lot) == 278);
static_assert(offsetof(device_info_t, channel_name) == 438);
static_assert(offsetof(device_info_t, key) == 698);
static_assert(offsetof(device_info_t, from) == 762);

namespace device_search {

inline constexpr char uid[] = "uid.impl.utility.device_search";
inline constexpr std::size_t slot_count = 5;

// The modes of start.
inline constexpr std::int32_t both_modes = 0;
inline constexpr std::int32_t broadcast_mode = 1;
inline constexpr std::int32_t multicast_mode = 2;

// The result callback's call function: (void* extra, device_info_t device, int32 status), status
// 0 for an answer read, 1 for an unreadable one. It runs on the search's own strand, one result
// at a time; after stop returns it is not called again.
using result_f = void(device_info_t, std::int32_t);

using text = const char*;

// start(object, mode, ip, mask, gateway, period_s, callback): sets up the servers of every
// suitable adapter (ip, mask and gateway, each null for none, narrow the adapters and stand for
// the client's own settings) and searches again every period_s seconds. The callback is retained
// (the caller releases its own reference).
inline constexpr utility::callback_slot_id_t<
    0, std::int32_t(void*, std::int32_t, text, text, text, std::int32_t, callback_m*),
    handover_t::retains>
    start{};
// search(object): searches once more now.
inline constexpr nexa::slot_id_t<1, std::int32_t(void*)> search{};
// set_ip(object, sn, conflict_ip, ip, mask, gateway): orders the device with that serial number
// to take the address.
inline constexpr nexa::slot_id_t<2, std::int32_t(void*, text, text, text, text, text)> set_ip{};
// set_config(object, ip, mac, wifi_mac, mode, sn, dev_key, lot, update_type, update_file, md5).
inline constexpr nexa::slot_id_t<3, std::int32_t(void*, text, text, text, std::int32_t, text,
                                                 text, text, std::int32_t, text, text)>
    set_config{};
// stop(object): ends the search; waits for a result being delivered on another thread.
inline constexpr nexa::slot_id_t<4, std::int32_t(void*)> stop{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace device_search
}  // namespace utility
