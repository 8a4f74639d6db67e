#include "utility/network/adapter_plan.h"

#include <cstring>
#include <string>


namespace utility {

namespace {

void copy_text(char (&field)[32], const char* text) {
  if (!text) return;
  std::strncpy(field, text, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

}  // namespace

net_info_t make_net_info(const char* ip, const char* mask, const char* gateway) {
  net_info_t info{};
  copy_text(info.ip, ip);
  copy_text(info.mask, mask);
  copy_text(info.gateway, gateway);
  return info;
}

std::vector<net_info_t> plan_server_records(const std::vector<platform::NetworkAdapter>& adapters,
                                            const net_info_t& client_record) {
  // Every adapter that can reach devices is searched by its own first address and mask: its
  // gateway, when it has one, only goes into the multicast request, so an adapter without a
  // router (a lab switch) or with a gateway outside its address's /24 (a /16 network) is
  // searched as well. A client address picks the adapter holding it; the client's mask and
  // gateway, when given, replace the adapter's.
  const std::string wanted = client_record.ip;
  std::vector<net_info_t> records;
  for (const platform::NetworkAdapter& adapter : adapters) {
    if (!adapter.up || adapter.loopback) continue;
    const platform::AdapterAddress* chosen = nullptr;
    for (const platform::AdapterAddress& address : adapter.addresses) {
      if (address.ip.empty() || address.ip == "0.0.0.0" || address.ip.rfind("127.", 0) == 0) continue;
      if (wanted.empty() ? !chosen : address.ip == wanted) {
        chosen = &address;
        if (!wanted.empty()) break;
      }
    }
    if (!chosen) continue;
    records.push_back(make_net_info(
        chosen->ip.c_str(), client_record.mask[0] && !wanted.empty() ? client_record.mask : chosen->mask.c_str(),
        client_record.gateway[0] && !wanted.empty() ? client_record.gateway : adapter.gateway.c_str()));
  }
  return records;
}

}  // namespace utility
