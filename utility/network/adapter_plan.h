#pragma once
// Which adapters get search servers, and with which settings.
#include <vector>

#include "platform/network_adapters.h"
#include "utility/device_search.h"

namespace utility {

// A net_info_t of three texts, each cut to 31 characters; a null text leaves its field empty.
net_info_t make_net_info(const char* ip, const char* mask, const char* gateway);

// One record per set of servers, in adapter order: each up adapter other than loopback with an
// IPv4 address, by its first such address, its mask and its gateway (empty when it has none).
// A client record with an address keeps only the adapter holding that address, with the
// client's mask and gateway where given.
std::vector<net_info_t> plan_server_records(const std::vector<platform::NetworkAdapter>& adapters,
                                            const net_info_t& client_record);

}  // namespace utility
