/*
 * Converts the push header between host-order fields and its 42-byte big-endian wire form, and
 * compares serial numbers as text. The packed struct's field offsets serve as the wire offsets.
 * make_push_header, then encode_push_header, builds what the client sends; decode_push_header and
 * push_header_serial read what arrives.
 */
#include "utility/formats/push_header.h"

#include <algorithm>
#include <cstring>

namespace utility {

namespace {

// Most significant byte first: 0x803A is written as 00 00 80 3A.
void put_u32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

void put_u16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value);
}

std::uint32_t get_u32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | static_cast<std::uint32_t>(at[3]);
}

std::uint16_t get_u16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

// The packed struct has no padding, so its offsets are the wire offsets: type at 0, word at 4, sn
// at 8 and length at 40, ending at 42.
constexpr std::size_t kTypeAt = offsetof(push_header_t, type);
constexpr std::size_t kWordAt = offsetof(push_header_t, word);
constexpr std::size_t kSerialAt = offsetof(push_header_t, sn);
constexpr std::size_t kLengthAt = offsetof(push_header_t, length);

}  // namespace

push_header_t make_push_header(std::uint32_t type, std::uint32_t word, std::string_view sn) {
  push_header_t header{};
  header.type = type;
  header.word = word;
  // A serial longer than 32 bytes is cut; a shorter one leaves the rest of sn as the zeros from
  // value-initialisation.
  std::memcpy(header.sn, sn.data(), std::min(sn.size(), sizeof header.sn));
  return header;
}

push_wire_header_t encode_push_header(const push_header_t& header) {
  push_wire_header_t wire{};
  put_u32(wire.data() + kTypeAt, header.type);
  put_u32(wire.data() + kWordAt, header.word);
  std::memcpy(wire.data() + kSerialAt, header.sn, sizeof header.sn);
  put_u16(wire.data() + kLengthAt, header.length);
  return wire;
}

std::optional<push_header_t> decode_push_header(const unsigned char* datagram, std::size_t size) {
  // Bytes past the first 42 are not looked at here.
  if (datagram == nullptr || size < kPushHeaderSize) return std::nullopt;
  push_header_t header{};
  header.type = get_u32(datagram + kTypeAt);
  header.word = get_u32(datagram + kWordAt);
  std::memcpy(header.sn, datagram + kSerialAt, sizeof header.sn);
  header.length = get_u16(datagram + kLengthAt);
  return header;
}

std::string_view push_header_serial(const push_header_t& header) {
  // Without a NUL, all 32 bytes are the serial; otherwise the serial ends at the first NUL.
  const void* end = std::memchr(header.sn, 0, sizeof header.sn);
  const std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - header.sn) : sizeof header.sn;
  return {header.sn, length};
}

bool push_serial_matches(std::string_view received, std::string_view configured) {
  // The header holds at most 32 characters: a longer serial number goes out cut to them.
  const std::string_view sent = configured.substr(0, kPushSerialSize);
  return !sent.empty() && received == sent;
}

}  // namespace utility
