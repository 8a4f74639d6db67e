#pragma once
// The texts the device search sends: search request, set-IP order and set-config order, each an
// XML document whose root "Message" holds one element per field.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utility/network/search_protocol.h"
#include "utility/device_search.h"

namespace utility {

using optional_text_t = std::optional<std::string>;

// An absent text (null) stays absent: its element is sent without text.
inline optional_text_t text_or_absent(const char* text) {
  return text ? optional_text_t(text) : std::nullopt;
}

struct set_ip_order_t {
  optional_text_t sn, conflict_ip, set_ip, set_mask, set_gateway;
};

struct set_config_order_t {
  optional_text_t ip, mac, wifi_mac;
  std::int32_t mode = 0;  // 0: SN and DevKey; 1: Lot; 2: update; other: none of them
  optional_text_t sn, dev_key, lot;
  std::int32_t update_type = 0;
  optional_text_t update_file, md5;
};

// The set-config time stamp of a calendar time (seconds since 1970): YYYYMMDDhhmmss in local
// time; empty when the system cannot convert the time.
std::string config_time_stamp(std::int64_t seconds);

// The set-config Key: uppercase MD5 of the IP text, the salt and the time stamp.
std::string config_key(std::string_view ip, std::string_view time_stamp);

// The text of one message for one server. now is the calendar time of a set-config order.
// Throws std::runtime_error when the XML document type is missing, std::invalid_argument for an
// unknown kind.
std::string compose_message(search_protocol::message_kind_t kind,
                            search_protocol::server_type_t server, const net_info_t& net,
                            const set_ip_order_t& set_ip, const set_config_order_t& set_config,
                            std::int64_t now);

}  // namespace utility
