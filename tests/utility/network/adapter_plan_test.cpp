#include "utility/network/adapter_plan.h"

#include <gtest/gtest.h>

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
  const std::vector<Case> cases = {
      {"own /24", {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, "192.168.1.1"}},
       "192.168.1.10/255.255.255.0/192.168.1.1;"},
      {"a further address in the gateway's /24 takes the client's record",
       {{"eth0", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}}, "192.168.1.1"}},
       "172.16.0.9/255.255.0.0/172.16.0.1;"},
      {"no gateway", {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, ""}}, ""},
      {"no address", {{"eth0", {}, "192.168.1.1"}}, ""},
      {"another network", {{"eth0", {{"10.0.0.5", "255.0.0.0"}}, "192.168.1.1"}}, ""},
      {"two adapters, each its own",
       {{"eth0", {{"192.168.1.10", "255.255.255.0"}}, "192.168.1.1"},
        {"lo", {{"127.0.0.1", "255.0.0.0"}}, ""},
        {"eth1", {{"10.1.2.3", "255.255.0.0"}}, "10.1.2.254"}},
       "192.168.1.10/255.255.255.0/192.168.1.1;10.1.2.3/255.255.0.0/10.1.2.254;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(utility::plan_server_records(c.adapters, client)), c.expected) << c.what;
  }
}

TEST(AdapterPlan, NetInfoTextsAreCutToTheirFields) {
  const net_info_t r = make_net_info(std::string(40, '1').c_str(), nullptr, "");
  EXPECT_EQ(std::string(r.ip), std::string(31, '1'));
  EXPECT_STREQ(r.mask, "");
  EXPECT_STREQ(r.gateway, "");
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
