/*
 * Tests plan_server_records, which turns the platform's adapter list and an optional client
 * net_info into search-server records. They also cover make_net_info's truncation, the search
 * repeat period's clamping and broadcast_address. describe flattens a plan into one text, so a
 * whole plan is compared at once.
 */
#include "utility/network/adapter_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utility/network/broadcast_server.h"

namespace {

using platform::NetworkAdapter;
using utility::make_net_info;
using utility::net_info_t;

std::string describe(const std::vector<net_info_t>& records) {
  std::string text;
  for (const net_info_t& r : records) {
    // Each record becomes ip/mask/gateway and a semicolon. An empty gateway leaves nothing before
    // the semicolon, and an empty plan gives an empty text.
    text += std::string(r.ip) + "/" + r.mask + "/" + r.gateway + ";";
  }
  return text;
}

TEST(AdapterPlan, ChoosesTheRecordsOfEachSuitableAdapterInOrder) {
  const net_info_t client = make_net_info("172.16.0.9", "255.255.0.0", "172.16.0.1");
  struct Case {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    std::string expected;
  };
  // This adapter has an address and a gateway, so its absence from the plan comes only from up
  // being false. The same holds for loopback below.
  NetworkAdapter down{"eth2", {{"192.168.5.5", "255.255.255.0"}}, "192.168.5.1"};
  down.up = false;
  NetworkAdapter loopback{"lo", {{"127.0.0.1", "255.0.0.0"}}, ""};
  loopback.loopback = true;
  const std::vector<Case> cases = {
      {"own /24", {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, "192.168.1.1"}},
       "192.168.1.10/255.255.255.0/192.168.1.1;"},
      {"a first address outside the gateway's /24 is searched by its own settings",
       {{"eth0", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}}, "192.168.1.1"}},
       "10.0.0.5/255.0.0.0/192.168.1.1;"},
      {"no gateway (a lab switch)", {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, ""}},
       "192.168.1.10/255.255.255.0/;"},
      {"a /16 whose gateway is in another /24",
       {{"eth0", {{"10.20.3.4", "255.255.0.0"}}, "10.20.0.1"}}, "10.20.3.4/255.255.0.0/10.20.0.1;"},
      {"no address", {{"eth0", {}, "192.168.1.1"}}, ""},
      {"down and loopback adapters are left out", {down, loopback}, ""},
      {"two adapters, each its own",
       {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, "192.168.1.1"},
        loopback,
        {"eth1", {{"10.1.2.3", "255.255.0.0"}}, ""}},
       "192.168.1.10/255.255.255.0/192.168.1.1;10.1.2.3/255.255.0.0/;"},
  };
  for (const Case& c : cases) {
    // An empty client gives one record per up, non-loopback adapter with an address. That record
    // takes the adapter's first address and gateway.
    EXPECT_EQ(describe(utility::plan_server_records(c.adapters, {})), c.expected) << c.what;
  }
  // A client address picks the adapter holding it (any of its addresses), with the client's
  // mask and gateway; an address no adapter holds searches nothing.
  const std::vector<NetworkAdapter> two = {
      {"eth0", {{"192.168.1.10", "255.255.255.0"}}, "192.168.1.1"},
      {"eth1", {{"10.0.0.5", "255.0.0.0"}, {"172.16.0.9", "255.255.255.0"}}, ""}};
  EXPECT_EQ(describe(utility::plan_server_records(two, client)), "172.16.0.9/255.255.0.0/172.16.0.1;");
  // With the client's mask and gateway empty, the adapter's own mask and gateway fill the record.
  EXPECT_EQ(describe(utility::plan_server_records(two, make_net_info("192.168.1.10", "", ""))),
            "192.168.1.10/255.255.255.0/192.168.1.1;");
  EXPECT_EQ(describe(utility::plan_server_records(two, make_net_info("8.8.8.8", "", ""))), "");
}

TEST(AdapterPlan, NetInfoTextsAreCutToTheirFields) {
  // Forty characters come back as 31, leaving room for the terminator. A null mask gives an empty
  // field.
  const net_info_t r = make_net_info(std::string(40, '1').c_str(), nullptr, "");
  EXPECT_EQ(std::string(r.ip), std::string(31, '1'));
  EXPECT_STREQ(r.mask, "");
  EXPECT_STREQ(r.gateway, "");
}

TEST(RepeatPeriod, ZeroOrLessMeansFiveSecondsAndTooLongIsCut) {
  using utility::search_protocol::effective_period;
  EXPECT_EQ(effective_period(0), 5);
  EXPECT_EQ(effective_period(-3), 5) << "a negative period would resend without pause";
  EXPECT_EQ(effective_period(2), 2);
  // 2147483 s × 1000 = 2,147,483,000 ms, which stays under INT32_MAX (2,147,483,647).
  EXPECT_EQ(effective_period(INT32_MAX), 2147483) << "milliseconds must fit the timer's argument";
}

TEST(BroadcastAddress, IsTheSubnetWithAllHostBitsSet) {
  struct Case {
    const char* ip;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {
      {"192.168.1.10", "255.255.255.0", "192.168.1.255"},
      {"192.168.1.10", "255.255.0.0", "192.168.255.255"},
      {"10.77.1.10", "255.255.255.252", "10.77.1.11"},
      {"192.168.1.10", "", ""},
      {"192.168.1", "255.255.255.0", ""},
      {"192.168.1.300", "255.255.255.0", ""},
      {"", "255.255.255.0", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utility::broadcast_server::broadcast_address(c.ip, c.mask), c.expected)
        << c.ip << " " << c.mask;
  }
}

}  // namespace
