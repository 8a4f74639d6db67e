/*
 * Turns a device's XML answer datagram into a device_info_t. read_answer trims the text and parses
 * it with xml_document_t, requiring a root named "Message". It then copies each known child
 * element's text into its fixed-size field, reads three integer elements, and splits the Url
 * element into host and port through read_url. Every copy is cut to its field's size and
 * terminated, and an exception leaves status 1 with the fields read before it.
 */
#include "utility/network/answer_reader.h"

#include <cstring>
#include <optional>
#include <string>

#include "utility/network/xml_document.h"

namespace utility {

namespace {

template <std::size_t N>
void copy_field(char (&field)[N], const std::string& text) {
  // At most N - 1 bytes are copied so the terminator always fits: a 40-character text in a 32-byte
  // field keeps 31.
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

template <std::size_t N>
void copy_field(char (&field)[N], const char* text) {
  // strnlen stops at N - 1, so an unterminated text is never read past what the field can hold.
  if (text) copy_field(field, std::string(text, strnlen(text, N - 1)));
}

// Text elements: their field, and whether an element without text reads as "0".
struct text_element_t {
  const char* name;
  char* field;
  std::size_t size;
  bool zero_when_empty;
};

}  // namespace

void read_url(const char* url, device_info_t& info) {
  if (!url) return;
  const std::string text(url);
  const std::size_t last_colon = text.rfind(':');
  if (last_colon != std::string::npos && text.find('/') != std::string::npos) {
    // Digits right after the last colon, kept in 16 bits; none gives 0.
    std::uint32_t port = 0;
    for (std::size_t i = last_colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Each step is cut to 16 bits, so "70000" gives 4464 instead of overflowing.
      port = (port * 10 + static_cast<std::uint32_t>(text[i] - '0')) & 0xFFFFu;
    }
    info.port = static_cast<std::uint16_t>(port);
  }
  const std::size_t slashes = text.find("//");
  if (slashes != std::string::npos) {
    const std::size_t start = slashes + 2;
    // A colon before the host (the scheme's) does not end it.
    const std::size_t end = last_colon != std::string::npos && last_colon >= start ? last_colon
                                                                                   : text.size();
    copy_field(info.host, text.substr(start, end - start));
  }
}

answer_t read_answer(const char* data, std::size_t bytes, const char* sender) noexcept {
  answer_t answer{};
  try {
    // The text ends at the first NUL or after bytes characters, whichever comes first.
    std::string text = data ? std::string(data, strnlen(data, bytes)) : std::string();
    // Devices end their answer with a space; only a trailing one is dropped, so that a space
    // inside a value is kept.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    // is_answer false tells the caller to drop the datagram rather than list a device whose
    // reading failed.
    if (text.empty()) {
      answer.status = 1;
      answer.is_answer = false;
      return answer;
    }
    device_info_t& info = answer.info;
    xml_document_t doc;
    if (!doc.parse(text) || doc.name(doc.root()) != "Message") {
      answer.status = 1;
      answer.is_answer = false;
      return answer;
    }
    // Only direct children of the root are looked up.
    auto lookup = [&doc](const char* name) { return doc.find_child(doc.root(), name); };
    const text_element_t text_elements[] = {
        {"DevName", info.dev_name, sizeof info.dev_name, true},
        {"DevType", info.dev_type, sizeof info.dev_type, true},
        {"SN", info.sn, sizeof info.sn, true},
        {"KEY", info.key, sizeof info.key, true},
        {"MUrl", info.murl, sizeof info.murl, true},
        {"Upnp", info.upnp, sizeof info.upnp, true},
        {"Mac", info.mac, sizeof info.mac, true},
        {"WifiMac", info.wifi_mac, sizeof info.wifi_mac, true},
        {"Ver", info.ver, sizeof info.ver, true},
        {"Lot", info.lot, sizeof info.lot, false},
        {"ChannelName", info.channel_name, sizeof info.channel_name, false},
    };
    for (const text_element_t& element : text_elements) {
      void* node = lookup(element.name);
      if (!node) continue;
      std::optional<std::string> value = doc.get_text(node);
      // Lot and ChannelName without text keep their field as answer_t{} left it, empty.
      if (!value && element.zero_when_empty) value = "0";
      if (!value) continue;
      const std::size_t length = value->size() < element.size - 1 ? value->size() : element.size - 1;
      std::memcpy(element.field, value->data(), length);
      element.field[length] = '\0';
    }
    if (void* node = lookup("IPStatus")) info.ip_status = doc.get_int(node, 0);
    if (void* node = lookup("VideoChannel")) info.video_channel = doc.get_int(node, 0);
    if (void* node = lookup("Update")) info.update = doc.get_int(node, 10);
    if (void* node = lookup("Url")) {
      const std::optional<std::string> url = doc.get_text(node);
      // A Url element without text is read as "0", which has no colon or "//", so port and host
      // stay unchanged.
      read_url(url ? url->c_str() : "0", info);
    }
    // A null sender leaves from empty.
    copy_field(info.from, sender);
    answer.status = 0;
  } catch (...) {
    // is_answer stays true here, so the caller sees a failed reading of a real answer.
    answer.status = 1;
  }
  return answer;
}

}  // namespace utility
