#pragma once
// Reading a device's answer into a device_info_t.
#include <cstddef>
#include <cstdint>

#include "utility/device_search.h"

namespace utility {

struct answer_t {
  device_info_t info;
  std::int32_t status;  // 0 read; 1 the reading failed (info holds what was read before)
  // False for a datagram that is no device answer (empty, not well-formed XML, or not a
  // "Message" document): the servers drop it instead of listing a device with empty fields.
  bool is_answer = true;
};

// Reads the first bytes bytes of data (no terminator needed; NULs end the text) as an answer
// from sender (a dotted address text, or null). Never throws.
answer_t read_answer(const char* data, std::size_t bytes, const char* sender) noexcept;

// The port and host of a Url text such as scheme://192.168.1.20:8080/.
void read_url(const char* url, device_info_t& info);

}  // namespace utility
