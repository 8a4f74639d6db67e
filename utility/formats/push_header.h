#pragma once
// The 42-byte header that starts every datagram between a push service and its server, in both
// directions. On the wire its numbers are big-endian; push_header_t holds them in host order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace utility {

inline constexpr std::size_t kPushHeaderSize = 42;
inline constexpr std::size_t kPushSerialSize = 32;

// Header types. The client sends heartbeats and acknowledgements; it accepts heartbeat
// answers and push messages.
inline constexpr std::uint32_t kPushHeartbeat = 0x2A;
inline constexpr std::uint32_t kPushMessage = 0x3A;
inline constexpr std::uint32_t kPushAcknowledgement = 0x803A;

#pragma pack(push, 1)
struct push_header_t {
  std::uint32_t type;
  std::uint32_t word;  // the client's sequence number in a heartbeat, else the peer's last word
  char sn[kPushSerialSize];  // NUL-padded, not necessarily NUL-terminated
  std::uint16_t length;      // length of the text after the header
};
#pragma pack(pop)
static_assert(sizeof(push_header_t) == kPushHeaderSize, "push_header_t is 42 packed bytes");

using push_wire_header_t = std::array<unsigned char, kPushHeaderSize>;

// A header for the client to send: the serial number is cut to 32 bytes, the length is 0.
push_header_t make_push_header(std::uint32_t type, std::uint32_t word, std::string_view sn);

push_wire_header_t encode_push_header(const push_header_t& header);
// Nothing when the datagram is shorter than a header.
std::optional<push_header_t> decode_push_header(const unsigned char* datagram, std::size_t size);

// The header's serial number as text (at most 32 characters).
std::string_view push_header_serial(const push_header_t& header);

// Whether a received serial number is the configured one (as the client sends it, cut to 32
// characters): equal texts only, and an empty serial number matches nothing.
bool push_serial_matches(std::string_view received, std::string_view configured);

}  // namespace utility
