// The messages checked with an XML parser of their own (Boost.PropertyTree), not the document
// type that wrote them.
#include "utility/network/search_message.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "tests/utility/network/companions_loaded.h"
#include "utility/network/md5_crypt.h"

namespace {

using namespace utility;
using namespace utility::search_protocol;
using children_t = std::vector<std::pair<std::string, std::string>>;

// The children of the root element Message, in order, with their texts.
children_t message_children(const std::string& text) {
  // Parses with Boost alone, so a fault in the code that wrote the message cannot hide itself by
  // reading its own output the same way.
  std::istringstream in(text);
  boost::property_tree::ptree tree;
  boost::property_tree::read_xml(in, tree);
  EXPECT_EQ(tree.size(), 1u) << "one root element: " << text;
  children_t children;
  // get_child throws if the root is not Message; Boost keeps a node's attributes under the child
  // name "<xmlattr>", which is skipped so only elements are compared.
  for (const auto& [name, node] : tree.get_child("Message")) {
    if (name == "<xmlattr>") continue;
    EXPECT_TRUE(node.empty()) << name << " has no children of its own";
    children.emplace_back(name, node.data());
  }
  return children;
}

// Keeps the element names in document order, for checks where only the sequence matters.
std::vector<std::string> names_of(const children_t& children) {
  std::vector<std::string> names;
  for (const auto& child : children) names.push_back(child.first);
  return names;
}

net_info_t net(const char* ip, const char* mask, const char* gateway) {
  // Zeroing first and copying at most size minus one characters leaves every field terminated.
  net_info_t info{};
  std::strncpy(info.ip, ip, sizeof info.ip - 1);
  std::strncpy(info.mask, mask, sizeof info.mask - 1);
  std::strncpy(info.gateway, gateway, sizeof info.gateway - 1);
  return info;
}

class SearchMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(networktest::companions_loaded()); }
  const net_info_t adapter = net("192.168.1.10", "255.255.255.0", "192.168.1.1");
  // A fixed time makes the Time element and the Key digested from it repeatable between runs.
  const std::int64_t moment = 1527257589;  // a fixed calendar time
};

TEST_F(SearchMessageTest, SearchRequestsAndSetIpOrdersCarryTheirElementsInOrder) {
  set_ip_order_t order;
  order.sn = "SN001";
  order.set_ip = "192.168.1.99";
  order.set_mask = "255.255.255.0";
  order.set_gateway = "192.168.1.1";  // conflict_ip absent
  struct Case {
    message_kind_t kind;
    server_type_t server;
    children_t expected;
  };
  // A broadcast search carries only Order, a multicast one adds the adapter's addresses, and a
  // set-ip order adds SN, an empty CONFLICTIP for the absent conflict address, then the three SET
  // elements.
  const Case cases[] = {
      {kSearchRequest, kBroadcastServer, {{"Order", "DevConfig"}}},
      {kSearchRequest,
       kMulticastServer,
       {{"Order", "DevConfig"}, {"IP", "192.168.1.10"}, {"MASK", "255.255.255.0"},
        {"GATEWAY", "192.168.1.1"}}},
      {kSetIpOrder,
       kBroadcastServer,
       {{"Order", "DevConfig"}, {"IP", "192.168.1.10"}, {"MASK", "255.255.255.0"},
        {"GATEWAY", "192.168.1.1"}, {"SN", "SN001"}, {"CONFLICTIP", ""},
        {"SETIP", "192.168.1.99"}, {"SETMASK", "255.255.255.0"}, {"SETGATEWAY", "192.168.1.1"}}},
  };
  for (const Case& c : cases) {
    const std::string text = compose_message(c.kind, c.server, adapter, order, {}, moment);
    EXPECT_EQ(message_children(text), c.expected) << text;
    EXPECT_NE(text.find("encoding=\"utf-8\""), std::string::npos) << text;
  }
}

// The Key computed apart from CMD5Crypt where the system offers md5sum.
std::string md5_elsewhere(const std::string& input) {
#ifdef _WIN32
  return CMD5Crypt::hex_upper(input);  // CMD5Crypt's own vectors are checked in md5_crypt_test
#else
  // printf '%s' writes the input without a trailing newline, so md5sum digests exactly the input;
  // its line starts with the 32 hex digits, which are cut out and upper-cased below.
  std::string command = "printf '%s' '" + input + "' | md5sum";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // An empty result on any failure is caught by the size check of 32 in the caller.
  if (!pipe) return {};
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  if (!read) return {};
  std::string hex(line, 32);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
#endif
}

TEST_F(SearchMessageTest, SetConfigOrdersCarryTheModeBlockTheTimeAndTheKey) {
  set_config_order_t order;
  order.ip = "192.168.1.10";
  order.mac = "00:11:22:33:44:55";
  order.wifi_mac = "66:77:88:99:AA:BB";
  order.sn = "SN9";
  order.dev_key = "k";
  order.lot = "L7";
  order.update_type = 3;
  order.update_file = "fw.bin";
  order.md5 = "ABCDEF";
  struct Case {
    std::int32_t mode;
    std::vector<std::string> names;
  };
  // The mode picks the block between WifiMac and Time: 0 gives SN and DevKey, 1 gives Lot, 2 gives
  // the update fields, and 7 adds nothing.
  const Case cases[] = {
      {0, {"Order", "IP", "Mac", "WifiMac", "SN", "DevKey", "Time", "Key"}},
      {1, {"Order", "IP", "Mac", "WifiMac", "Lot", "Time", "Key"}},
      {2, {"Order", "IP", "Mac", "WifiMac", "UpdateType", "UpdateFile", "Md5", "Time", "Key"}},
      {7, {"Order", "IP", "Mac", "WifiMac", "Time", "Key"}},
  };
  // The expected stamp is built from local time in the same year-to-second form, so the test holds
  // in any time zone.
  std::tm local{};
  const std::time_t t = static_cast<std::time_t>(moment);
  local = *std::localtime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The Key is expected to be the upper-case MD5 of the IP, a fixed middle text and the stamp,
  // joined as shown.
  const std::string expected_key = md5_elsewhere(std::string("192.168.1.10-tpk31%Hz-") + stamp);
  ASSERT_EQ(expected_key.size(), 32u);
  for (const Case& c : cases) {
    order.mode = c.mode;
    const std::string text =
        compose_message(kSetConfigOrder, kBroadcastServer, adapter, {}, order, moment);
    const children_t children = message_children(text);
    EXPECT_EQ(names_of(children), c.names) << text;
    EXPECT_EQ(children.front().second, "SetConfig");
    EXPECT_EQ(children[1].second, "192.168.1.10");
    // Time is always second to last and Key last, whatever the mode.
    EXPECT_EQ(children[children.size() - 2].second, stamp);
    EXPECT_EQ(children.back().second, expected_key);
    if (c.mode == 2) {
      // In mode 2 the names list puts UpdateType at index 4 and UpdateFile at 5.
      EXPECT_EQ(children[4].second, "3") << "UpdateType holds the update type";
      EXPECT_EQ(children[5].second, "fw.bin");
    }
  }
}

TEST_F(SearchMessageTest, ASetConfigOrderWithoutAnIpDigestsAnEmptyIp) {
  set_config_order_t order;  // every text absent
  order.mode = 0;
  const std::string text =
      compose_message(kSetConfigOrder, kMulticastServer, adapter, {}, order, moment);
  const children_t children = message_children(text);
  // An absent IP is written as an empty element and digested as an empty string, so the key input
  // starts with the hyphen.
  EXPECT_EQ(children[1], (std::pair<std::string, std::string>{"IP", ""}));
  EXPECT_EQ(children.back().second,
            md5_elsewhere(std::string("-tpk31%Hz-") + config_time_stamp(moment)));
}

TEST_F(SearchMessageTest, TextsAreEscapedAndNetInfoFieldsAreCutAtTheirSize) {
  net_info_t full{};
  // compose_message is expected to take 31 characters from this field rather than read on past it.
  std::memset(full.ip, '7', sizeof full.ip);  // no terminator inside the field
  set_ip_order_t order;
  order.sn = "<a&b>";
  const std::string text = compose_message(kSetIpOrder, kBroadcastServer, full, order, {}, moment);
  const children_t children = message_children(text);
  EXPECT_EQ(children[1].second, std::string(31, '7'));
  // The text comes back raw from the parser only if the writer escaped it; an unescaped ampersand
  // or angle bracket would break the parse.
  EXPECT_EQ(children[4].second, "<a&b>");
  // A kind outside the known ones is refused with an exception rather than written.
  EXPECT_THROW(compose_message(static_cast<message_kind_t>(9), kBroadcastServer, adapter, {}, {},
                               moment),
               std::invalid_argument);
}

TEST(ConfigTimeStamp, IsFourteenDigitsOfTheLocalTime) {
  const std::string stamp = config_time_stamp(1527257589);
  ASSERT_EQ(stamp.size(), 14u) << stamp;
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  // Only year and month are checked, since day and hour of this moment shift with the local time
  // zone.
  EXPECT_EQ(stamp.substr(0, 6), "201805");
}

}  // namespace
