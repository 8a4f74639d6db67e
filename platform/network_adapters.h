#pragma once
// The machine's network adapters with their IPv4 settings, in the system's order.
#include <map>
#include <string>
#include <vector>

namespace platform {

struct AdapterAddress {
  std::string ip;    // dotted text
  std::string mask;  // dotted text
};

struct NetworkAdapter {
  std::string name;
  std::vector<AdapterAddress> addresses;  // first address first
  std::string gateway;                    // the first default gateway, empty when none
  bool up = true;                         // administratively up (Windows lists only those)
  bool loopback = false;
};

enum class AdapterScan {
  ok,
  no_library,   // Windows: "iphlpapi.dll" did not load
  no_function,  // Windows: it has no "GetAdaptersInfo"
  failed,       // the system's query failed
};

AdapterScan list_network_adapters(std::vector<NetworkAdapter>& adapters);

// The kernel's IPv4 routing table as Linux shows it (/proc/net/route): for each interface, the
// gateway of its first default route, as dotted text. Lines that do not parse are skipped.
std::map<std::string, std::string> default_gateways_from_route_table(const std::string& table);

}  // namespace platform
