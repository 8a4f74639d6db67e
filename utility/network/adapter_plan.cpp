#include "utility/network/adapter_plan.h"

#include <cstring>
#include <string>

#include "platform/debug_output.h"

namespace utility {

namespace {

// The text before its last '.': the first three octets of a dotted address.
std::string before_last_dot(const std::string& text) {
  const std::size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(0, dot);
}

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
  std::vector<net_info_t> records;
  for (const platform::NetworkAdapter& adapter : adapters) {
    if (adapter.gateway.empty() || adapter.addresses.empty()) continue;
    const std::string gateway_net = before_last_dot(adapter.gateway);
    std::string first = before_last_dot(adapter.addresses.front().ip);
    if (first != gateway_net) {
      for (std::size_t k = 1; k < adapter.addresses.size(); ++k) {
        const std::string& further = adapter.addresses[k].ip;
        if (before_last_dot(further) == gateway_net) {
          platform::debug_output((std::string(client_record.ip) + "\n").c_str());
          records.push_back(client_record);
        }
        first = further;
      }
    }
    if (first == gateway_net) {
      const platform::AdapterAddress& own = adapter.addresses.front();
      records.push_back(make_net_info(own.ip.c_str(), own.mask.c_str(), adapter.gateway.c_str()));
    }
  }
  return records;
}

}  // namespace utility
