#pragma once
// A push server simulated by the tests on loopback: it receives the client's datagrams with a
// bounded wait and sends heartbeat answers and push messages back to their sender.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nexa/asio.h>

#include <boost/asio/ip/udp.hpp>

#include "utility/network/push_header.h"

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

// One receive stays queued for the server's whole life: a receive that was cancelled would not
// always end (Wine leaves a cancelled receive pending until the next datagram).
class push_server_t {
 public:
  push_server_t() : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    queue_receive();
  }

  std::uint16_t port() const { return socket_.local_endpoint().port(); }

  // The next datagram, or nothing when none comes within the limit.
  std::optional<datagram_t> receive(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (arrived_.empty()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return std::nullopt;
      io_.restart();
      io_.run_one_for(end - now);
    }
    datagram_t datagram = std::move(arrived_.front());
    arrived_.pop_front();
    return datagram;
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
  // A failed receive (Windows reports a send that found no listener on the next receive) is
  // followed by the next one.
  void queue_receive() {
    pending_.bytes.assign(2048, 0);
    socket_.async_receive_from(asio::buffer(pending_.bytes), pending_.from,
                               [this](const boost::system::error_code& error, std::size_t n) {
                                 if (error == asio::error::operation_aborted) return;
                                 if (!error) {
                                   pending_.bytes.resize(n);
                                   arrived_.push_back(std::move(pending_));
                                 }
                                 queue_receive();
                               });
  }

  asio::io_context io_;
  udp::socket socket_;
  datagram_t pending_;
  std::deque<datagram_t> arrived_;
};

}  // namespace pushtest
