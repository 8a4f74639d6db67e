/*
 * Builds the XML text of search and configuration messages. compose_message first lists the
 * elements chosen by message kind and server type, then adds each one under a root element named
 * Message. A SetConfig order also carries a local time stamp and a key, which is the uppercase MD5
 * hex of the IP, kKeySalt and that stamp. An unknown kind, or a failure while building the
 * document, throws.
 */
#include "utility/network/search_message.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/local_time.h"
#include "utility/network/md5_crypt.h"
#include "utility/network/xml_document.h"

namespace utility {

namespace {

using namespace search_protocol;

// A net_info_t field as text: at most its size - 1 characters even without a terminator.
std::string field_text(const char (&field)[32]) {
  std::size_t length = 0;
  while (length < sizeof field - 1 && field[length]) ++length;
  return std::string(field, length);
}

struct element_t {
  const char* name;
  optional_text_t text;
  std::optional<std::int32_t> number;  // set with set_int after the element is added
};

}  // namespace

std::string config_time_stamp(std::int64_t seconds) {
  std::tm local{};
  // When the time cannot be converted, the stamp is empty, and the key then digests only the IP
  // and the salt.
  if (!platform::to_local_time(seconds, local)) return {};
  char stamp[64];
  // A four-digit year and five two-digit fields give 14 digits.
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

std::string config_key(std::string_view ip, std::string_view time_stamp) {
  std::string input(ip);
  input += kKeySalt;
  input += time_stamp;
  return CMD5Crypt::hex_upper(input);
}

std::string compose_message(message_kind_t kind, server_type_t server, const net_info_t& net,
                            const set_ip_order_t& set_ip, const set_config_order_t& set_config,
                            std::int64_t now) {
  std::vector<element_t> elements;
  auto add = [&elements](const char* name, optional_text_t text) {
    elements.push_back({name, std::move(text), std::nullopt});
  };
  auto add_net_info = [&] {
    add("IP", field_text(net.ip));
    add("MASK", field_text(net.mask));
    add("GATEWAY", field_text(net.gateway));
  };
  switch (kind) {
    case kSearchRequest:
      add("Order", "DevConfig");
      // Only a multicast search carries the adapter's IP, MASK and GATEWAY.
      if (server == kMulticastServer) add_net_info();
      break;
    case kSetIpOrder:
      add("Order", "DevConfig");
      add_net_info();
      add("SN", set_ip.sn);
      add("CONFLICTIP", set_ip.conflict_ip);
      add("SETIP", set_ip.set_ip);
      add("SETMASK", set_ip.set_mask);
      add("SETGATEWAY", set_ip.set_gateway);
      break;
    case kSetConfigOrder: {
      add("Order", "SetConfig");
      add("IP", set_config.ip);
      add("Mac", set_config.mac);
      add("WifiMac", set_config.wifi_mac);
      switch (set_config.mode) {
        case 0:
          add("SN", set_config.sn);
          add("DevKey", set_config.dev_key);
          break;
        case 1:
          add("Lot", set_config.lot);
          break;
        case 2:
          // This element has no text; its number is set after it is added.
          elements.push_back({"UpdateType", std::nullopt, set_config.update_type});
          add("UpdateFile", set_config.update_file);
          add("Md5", set_config.md5);
          break;
        default:
          break;
      }
      // Taken after the mode block; an order without an IP text digests an empty one.
      const std::string stamp = config_time_stamp(now);
      add("Time", stamp);
      add("Key", config_key(set_config.ip.value_or(std::string()), stamp));
      break;
    }
    default:
      // The exception's text includes the unknown kind's numeric value.
      throw std::invalid_argument("unknown message kind " + std::to_string(kind));
  }

  xml_document_t doc;
  void* node = doc.create_root("Message", "1.0", "utf-8", "");
  if (!node) throw std::runtime_error("the XML document made no root element");
  for (const element_t& element : elements) {
    // An absent optional text is passed as null.
    void* child = doc.add_child(node, element.name, element.text ? element.text->c_str() : nullptr);
    if (!child) throw std::runtime_error(std::string("cannot add the element ") + element.name);
    if (element.number) doc.set_int(child, *element.number);
    // node becomes the child's parent, so the next element is added under the same parent as this
    // one.
    node = doc.parent(child);
  }
  return doc.to_text();
}

}  // namespace utility
