/*
 * Turns a host text into an IPv4 address for the push service. Literals are parsed directly. A
 * name is resolved on a detached thread that shares a lookup_t with the caller, who waits on its
 * condition variable for at most the limit. Either way, the server_address_t carries the address
 * or a failure text.
 */
#include "utility/formats/server_address.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <utility>  // before Asio (Boost 1.74 and C++20)

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace utility {

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

server_address_t from_v4(const asio::ip::address_v4& address) {
  server_address_t result;
  result.ipv4 = address.to_uint();
  result.text = address.to_string();
  return result;
}

server_address_t failed(std::string why) {
  server_address_t result;
  result.failure = std::move(why);
  return result;
}

// What the resolving thread hands back; shared, since the caller may have given up on it.
struct lookup_t {
  std::mutex lock;
  std::condition_variable done_changed;
  bool done = false;
  server_address_t result;
};

}  // namespace

server_address_t resolve_server(const std::string& host, std::chrono::milliseconds limit) {
  if (host.empty()) return failed("no server name");
  if (host == "localhost") return from_v4(asio::ip::address_v4::loopback());
  boost::system::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  if (!error) {
    if (address.is_v4()) return from_v4(address.to_v4());
    return failed(host + " is an IPv6 address; the push service speaks IPv4 only");
  }
  // A text that failed to parse but holds brackets or colons, such as "[::1]", is treated as IPv6
  // instead of being looked up as a name.
  if (host.find_first_of("[]:") != std::string::npos) {
    return failed(host + " is an IPv6 address; the push service speaks IPv4 only");
  }

  // Both the thread and the caller hold it by shared_ptr, so a thread finishing after the caller
  // gave up still writes into live memory.
  auto lookup = std::make_shared<lookup_t>();
  try {
    std::thread([lookup, host] {
      server_address_t result;
      try {
        asio::io_context scratch;
        udp::resolver resolver(scratch);
        boost::system::error_code ec;
        // udp::v4() asks for IPv4 endpoints only; the first one found is used.
        const auto found = resolver.resolve(udp::v4(), host, "0", ec);
        if (ec || found.empty()) {
          result = failed(host + " does not resolve to an IPv4 address" +
                          (ec ? " (" + ec.message() + ")" : std::string()));
        } else {
          result = from_v4(found.begin()->endpoint().address().to_v4());
        }
      } catch (...) {
        result = failed(host + " could not be resolved");
      }
      {
        std::lock_guard hold(lookup->lock);
        lookup->result = std::move(result);
        lookup->done = true;
      }
      lookup->done_changed.notify_all();
    }).detach();
  } catch (...) {
    return failed(host + " could not be resolved (no thread for the lookup)");
  }
  std::unique_lock hold(lookup->lock);
  // The predicate covers spurious wakeups and a thread that finished before the wait began.
  if (!lookup->done_changed.wait_for(hold, limit, [&] { return lookup->done; })) {
    return failed(host + " did not resolve within " + std::to_string(limit.count()) + " ms");
  }
  return lookup->result;
}

}  // namespace utility
