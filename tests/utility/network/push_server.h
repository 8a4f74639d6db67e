#pragma once
// A push server simulated by the tests on loopback: it receives the client's datagrams with a
// bounded wait and sends heartbeat answers and push messages back to their sender.
#include <chrono>
#include <cstdint>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include <nexa/asio.h>

#include <boost/asio/ip/udp.hpp>

#include "utility/formats/push_header.h"

namespace pushtest {

namespace asio = boost::asio;
using udp = asio::ip::udp;

struct datagram_t {
  std::vector<unsigned char> bytes;
  udp::endpoint from;
  std::optional<utility::push_header_t> header() const {
    return utility::decode_push_header(bytes.data(), bytes.size());
  }
};

// A datagram of the protocol: the header (with the text's length) and the text.
inline std::string push_datagram(std::uint32_t type, std::uint32_t word, const std::string& sn,
                                 const std::string& text = {}) {
  auto header = utility::make_push_header(type, word, sn);
  header.length = static_cast<std::uint16_t>(text.size());
  const auto wire = utility::encode_push_header(header);
  return std::string(wire.begin(), wire.end()) + text;
}

inline std::string push_text(const std::string& alert, const std::string& sn,
                             const std::string& channel) {
  return R"({"aps":")" + alert + R"(","sn":")" + sn + R"(","channel":")" + channel + R"("})";
}

// The socket is polled rather than read with a queued receive: a receive still queued when the
// socket closes is never completed under Wine, and the I/O service would wait for it forever.
class push_server_t {
 public:
  push_server_t() : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    socket_.non_blocking(true);
  }

  std::uint16_t port() const { return socket_.local_endpoint().port(); }

  // The next datagram, or nothing when none comes within the limit.
  std::optional<datagram_t> receive(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    datagram_t datagram;
    for (int polls = 0; polls < 100000; ++polls) {
      datagram.bytes.assign(2048, 0);
      boost::system::error_code error;
      const std::size_t n = socket_.receive_from(asio::buffer(datagram.bytes), datagram.from, 0, error);
      if (!error) {
        datagram.bytes.resize(n);
        return datagram;
      }
      // Windows reports a send that found no listener on a later receive; it is no datagram.
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

  // The next datagram of the given type; others (heartbeats, mostly) are passed over.
  std::optional<datagram_t> receive_type(std::uint32_t type,
                                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int n = 0; n < 1000; ++n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      auto datagram = receive(left);
      if (!datagram) break;
      const auto header = datagram->header();
      if (header && header->type == type) return datagram;
    }
    return std::nullopt;
  }

  void send(const udp::endpoint& to, const std::string& bytes) {
    socket_.send_to(asio::buffer(bytes), to);
  }

 private:
  asio::io_context io_;
  udp::socket socket_;
};

}  // namespace pushtest
