#pragma once
// Searches by directed broadcast on port 21000 of one adapter and repeats its message every
// period on the runtime's timer.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nexa/types/timer.h>

#include "utility/network/answer_relay.h"
#include "utility/network/search_server.h"
#include "utility/network/udp_socket.h"

namespace utility {

class broadcast_server : public search_server_t {
 public:
  broadcast_server() = default;
  ~broadcast_server() override;

  search_protocol::server_type_t server_type() const override {
    return search_protocol::kBroadcastServer;
  }
  void handle_receive(char* sender, std::intptr_t second, std::int32_t bytes) override;
  void start_receive(std::int32_t error, std::int32_t bytes) override;
  void close() override;
  void send_message(std::string text) override;

  // The directed broadcast address of an address and its mask; empty when either is not a
  // dotted IPv4 text.
  static std::string broadcast_address(const char* ip, const char* mask);

  // Whether this server also hears answers sent to 255.255.255.255 (one server of an engine
  // does, so that such an answer is delivered once); set before the first post.
  void hear_limited_broadcast(bool on) { hears_limited_ = on; }

 private:
  // A socket that hears answers sent to a broadcast address. The main socket is bound to the
  // adapter's own address, which on Linux receives no datagram sent to a broadcast address
  // (a device with a foreign address can answer only that way).
  struct listener_t {
    udp_socket_t socket;
    nexa::callback_t<void(void*, std::intptr_t, std::int32_t)> handler;
    std::array<char, search_protocol::kReceiveBufferBytes> buffer{};
  };
  void resend();
  void open_listeners();
  void listener_received(listener_t* listener, char* sender, std::int32_t bytes);
  void read_and_deliver(const char* data, std::int32_t bytes, const char* sender);

  udp_socket_t socket_;
  std::optional<std::string> broadcast_address_;
  nexa::timer_holder_t timer_;
  std::string message_;
  bool receiving_ = false;
  bool hears_limited_ = false;
  nexa::callback_t<void()> resend_;
  std::vector<std::unique_ptr<listener_t>> listeners_;
  // The other searches of this machine on the same adapter address share its answer port.
  std::unique_ptr<answer_relay_t> relay_;
};

}  // namespace utility
