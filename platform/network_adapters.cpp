/*
 * Extracts per-interface default gateways from the text of the Linux IPv4 route table. Each line
 * after the header is split into eight whitespace-separated fields, and four of them are parsed as
 * hexadecimal. A route is kept only when all of these hold: it is a default route, it is up, it
 * goes through a gateway, and no earlier line has already named its interface.
 */
#include "platform/network_adapters.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

namespace platform {

std::map<std::string, std::string> default_gateways_from_route_table(const std::string& table) {
  constexpr unsigned kRouteUp = 0x1;
  constexpr unsigned kRouteGateway = 0x2;
  std::map<std::string, std::string> gateways;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refcnt, use, metric, mask;
    // Lines with fewer than eight fields are skipped.
    if (!(fields >> name >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    unsigned long destination_value = 0, gateway_value = 0, flags_value = 0, mask_value = 0;
    // std::stoul throws on a field that is not hexadecimal; the catch below skips that line.
    try {
      destination_value = std::stoul(destination, nullptr, 16);
      gateway_value = std::stoul(gateway, nullptr, 16);
      flags_value = std::stoul(flags, nullptr, 16);
      mask_value = std::stoul(mask, nullptr, 16);
    } catch (...) {
      continue;
    }
    // A default route has both destination and mask equal to zero; flag bit 0x1 marks the route up
    // and 0x2 marks it as using a gateway.
    const bool is_default = destination_value == 0 && mask_value == 0;
    if (!is_default || (flags_value & kRouteUp) == 0 || (flags_value & kRouteGateway) == 0 ||
        gateway_value == 0 || gateways.count(name) != 0) {
      continue;
    }
    // The table holds the address as the machine's 32-bit word of the bytes in network order;
    // Linux machines that show this table are little-endian.
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%lu.%lu.%lu.%lu", gateway_value & 0xFF,
                  (gateway_value >> 8) & 0xFF, (gateway_value >> 16) & 0xFF,
                  (gateway_value >> 24) & 0xFF);
    gateways.emplace(name, dotted);
  }
  return gateways;
}

}  // namespace platform
