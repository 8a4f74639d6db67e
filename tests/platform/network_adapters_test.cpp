/*
 * Checks two things: that the route-table text parser keeps one default gateway per interface as a
 * dotted address, and that the live adapter listing reports every address and mask in dotted form.
 * Off Windows it also expects the loopback adapter to be listed.
 */
#include "platform/network_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DefaultGateways, TakesEachInterfacesFirstDefaultRouteThroughAGateway) {
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t FE01A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"  // a second default
      "wlan0\t00000000\t0100000A\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"     // no gateway flag
      "veth1\t00000000\t00000000\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"     // gateway 0
      "tun0\t0000000A\t0100000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"      // not a default route
      "br0\t00000000\tzz\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"            // damaged
      "short line\n"
      "eth1\t00000000\t01010A0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  // Only eth0's first row and eth1's row should be kept. The later eth0 default is dropped because
  // the first one wins. wlan0 lacks the gateway flag, veth1's gateway is zero, tun0's destination
  // is not zero, br0's gateway is not hex, and the short line has too few columns.
  const auto gateways = platform::default_gateways_from_route_table(table);
  const std::map<std::string, std::string> expected = {{"eth0", "192.168.1.1"},
                                                       {"eth1", "10.10.1.1"}};
  EXPECT_EQ(gateways, expected);
  // Empty text gives an empty map, not an error.
  EXPECT_TRUE(platform::default_gateways_from_route_table("").empty());
}

TEST(NetworkAdapters, ListsTheMachinesAdaptersWithDottedAddresses) {
  std::vector<platform::NetworkAdapter> adapters;
  ASSERT_EQ(platform::list_network_adapters(adapters), platform::AdapterScan::ok);
  for (const auto& adapter : adapters) {
    for (const auto& address : adapter.addresses) {
      EXPECT_EQ(std::count(address.ip.begin(), address.ip.end(), '.'), 3) << address.ip;
      EXPECT_EQ(std::count(address.mask.begin(), address.mask.end(), '.'), 3) << address.mask;
    }
  }
#ifndef _WIN32
  const auto loopback = std::find_if(adapters.begin(), adapters.end(), [](const auto& a) {
    return !a.addresses.empty() && a.addresses.front().ip == "127.0.0.1";
  });
  ASSERT_NE(loopback, adapters.end()) << "the loopback adapter is listed";
  EXPECT_EQ(loopback->addresses.front().mask, "255.0.0.0");
  EXPECT_EQ(loopback->gateway, "");
#endif
}

}  // namespace
