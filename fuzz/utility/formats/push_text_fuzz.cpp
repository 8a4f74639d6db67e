// Feeds arbitrary bytes to the push service's datagram reading: the header, then the text after
// it. Any crash, overflow or read outside the datagram is a finding, and so is a record whose
// texts are not terminated inside their fields or that holds bytes the datagram did not have.
#include <cstdint>
#include <cstring>
#include <vector>

#include "utility/formats/push_header.h"
#include "utility/formats/push_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the datagram's size, so ASan sees any read past its end.
  std::vector<unsigned char> datagram(data, data + size);
  const auto header = utility::decode_push_header(datagram.data(), datagram.size());
  if (!header) {
    if (size >= utility::kPushHeaderSize) __builtin_trap();
    return 0;
  }
  (void)utility::push_serial_matches(utility::push_header_serial(*header), "ABC123");
  const std::size_t text_size = datagram.size() - utility::kPushHeaderSize;
  std::vector<char> text(text_size);
  if (text_size) std::memcpy(text.data(), datagram.data() + utility::kPushHeaderSize, text_size);
  const auto message = utility::read_push_text(text.data(), text.size());
  if (message) {
    if (std::memchr(message->text, 0, sizeof message->text) == nullptr) __builtin_trap();
    if (std::memchr(message->sn, 0, sizeof message->sn) == nullptr) __builtin_trap();
    if (message->channel < 0 || message->reserved != 0) __builtin_trap();
    const std::size_t alert = std::strlen(message->text);
    if (alert > text_size) __builtin_trap();
  }
  return 0;
}
