#pragma once
// Which adapters get search servers, and with which settings.
#include <vector>

#include "platform/network_adapters.h"
#include "utility/network/search_records.h"

namespace utility {

// A net_info_t of three texts, each cut to 31 characters; a null text leaves its field empty.
net_info_t make_net_info(const char* ip, const char* mask, const char* gateway);

// One record per set of servers, in adapter order. An adapter whose first address lies in its
// gateway's /24 gets its own settings; one whose first address does not, but a further address
// does, gets the client's record (once per such further address); other adapters get none.
std::vector<net_info_t> plan_server_records(const std::vector<platform::NetworkAdapter>& adapters,
                                            const net_info_t& client_record);

}  // namespace utility
