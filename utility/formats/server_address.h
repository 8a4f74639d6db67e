#pragma once
// The address of a server that a client talks to over the UDP socket type, which speaks IPv4:
// a dotted IPv4 address, "localhost", or a name the system resolves to an IPv4 address.
#include <chrono>
#include <cstdint>
#include <string>

namespace utility {

struct server_address_t {
  std::uint32_t ipv4 = 0;  // host byte order
  std::string text;        // dotted, for the socket's send
  // Empty when resolved; else why not (for people).
  std::string failure;
  explicit operator bool() const { return failure.empty(); }
};

// How long a name may take to resolve: a name server that does not answer would otherwise hold
// the caller for the system's own limit (often 10 s or more).
inline constexpr std::chrono::milliseconds kResolveLimit{3000};

// Resolves the host once. A name is resolved on a thread of its own, so the wait is bounded
// whatever the system's resolver does; an IPv6 address or a name without an IPv4 address is a
// failure, since the socket could not reach it.
server_address_t resolve_server(const std::string& host,
                                std::chrono::milliseconds limit = kResolveLimit);

}  // namespace utility
