/*
 * Lists the IPv4 adapters. getifaddrs yields one entry per address; entries are grouped by adapter
 * name with aliases folded in, keeping the order in which each adapter first appeared. Each
 * adapter is then given the default gateway that the /proc/net/route table names for it, if any.
 */
#include "platform/network_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string dotted(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  // Gives an empty text when the address cannot be converted.
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
}

std::string read_route_table() {
  // A file that cannot be opened yields an empty text.
  std::ifstream file("/proc/net/route");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

AdapterScan list_network_adapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return AdapterScan::failed;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Entries without an address or of another family, such as IPv6 or link-level ones, are
    // skipped.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
    // Linux names an address alias "eth0:1"; it belongs to the adapter eth0.
    std::string name(entry->ifa_name);
    // A name without ':' is kept whole, since find then returns npos.
    name = name.substr(0, name.find(':'));
    auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                [&name](const NetworkAdapter& a) { return a.name == name; });
    if (adapter == adapters.end()) {
      adapters.push_back(NetworkAdapter{name, {}, {}});
      adapter = adapters.end() - 1;
      // The up and loopback flags come from the adapter's first address entry only.
      adapter->up = (entry->ifa_flags & IFF_UP) != 0;
      adapter->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    }
    adapter->addresses.push_back(
        {dotted(entry->ifa_addr), entry->ifa_netmask ? dotted(entry->ifa_netmask) : ""});
  }
  freeifaddrs(list);
  // An adapter with no entry in the gateway map keeps an empty gateway.
  const auto gateways = default_gateways_from_route_table(read_route_table());
  for (NetworkAdapter& adapter : adapters) {
    const auto found = gateways.find(adapter.name);
    if (found != gateways.end()) adapter.gateway = found->second;
  }
  return AdapterScan::ok;
}

}  // namespace platform
