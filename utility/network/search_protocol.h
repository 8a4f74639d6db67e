#pragma once
// The device search on the wire: ports, groups and the fixed values both directions share.
#include <cstdint>

namespace utility::search_protocol {

inline constexpr std::uint16_t kBroadcastPort = 21000;
inline constexpr const char* kMulticastSendGroup = "239.255.244.244";
inline constexpr std::uint16_t kMulticastSendPort = 22000;
inline constexpr const char* kMulticastAnswerGroup = "239.255.244.245";
inline constexpr std::uint16_t kMulticastAnswerPort = 22001;
// The local address text of the multicast receive socket: the socket type binds it to every
// local address.
inline constexpr const char* kLoopbackName = "localhost";
inline constexpr std::int32_t kReceiveBufferBytes = 8192;
inline constexpr std::int32_t kDefaultPeriodSeconds = 5;
// The longest period whose milliseconds still fit the timer's 32-bit argument.
inline constexpr std::int32_t kLongestPeriodSeconds = 2147483;

// The repeat period a client's value gives: 0 (and any value below it, which would resend
// without pause) means the default; a longer one than the timer takes is cut.
constexpr std::int32_t effective_period(std::int32_t seconds) {
  if (seconds <= 0) return kDefaultPeriodSeconds;
  return seconds > kLongestPeriodSeconds ? kLongestPeriodSeconds : seconds;
}
// A broadcast server reads only answers longer than this.
inline constexpr std::int32_t kShortestBroadcastAnswer = 101;

// Salt of the set-config Key: MD5 of IP text + salt + time stamp.
inline constexpr const char* kKeySalt = "-tpk31%Hz-";

// Message kinds composed by the engine.
enum message_kind_t : std::int32_t { kSearchRequest = 0, kSetIpOrder = 3, kSetConfigOrder = 4 };
// Server types: what a search request carries depends on it.
enum server_type_t : std::int32_t { kNoServer = 0, kBroadcastServer = 1, kMulticastServer = 2 };

}  // namespace utility::search_protocol
