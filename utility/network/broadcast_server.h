#pragma once
// Searches by directed broadcast on port 21000 of one adapter and repeats its message every
// period on the runtime's timer.
#include <optional>
#include <string>

#include <nexa/types/timer.h>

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

 private:
  void resend();

  udp_socket_t socket_;
  std::optional<std::string> broadcast_address_;
  nexa::timer_holder_t timer_;
  std::string message_;
  bool receiving_ = false;
  nexa::callback_t<void()> resend_;
};

}  // namespace utility
