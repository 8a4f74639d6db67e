#pragma once
// The records of the device search: an adapter's local settings and one answering device.
#include <cstddef>
#include <cstdint>

namespace utility {

// A server's local network settings: three NUL-terminated dotted texts.
struct net_info_t {
  char ip[32];
  char mask[32];
  char gateway[32];
};
static_assert(sizeof(net_info_t) == 96);

#pragma pack(push, 1)
// One answering device, handed to the search client by value. Texts are NUL-terminated and cut
// to their field; integers are little-endian.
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

}  // namespace utility
