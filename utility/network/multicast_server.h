#pragma once
// Searches through the multicast group 239.255.244.244:22000 and listens for the answers on the
// group 239.255.244.245:22001. Each text is sent once.
#include <string>

#include "utility/network/search_server.h"
#include "utility/network/udp_socket.h"

namespace utility {

class multicast_server : public search_server_t {
 public:
  multicast_server() = default;

  search_protocol::server_type_t server_type() const override {
    return search_protocol::kMulticastServer;
  }
  void handle_receive(char* sender, std::intptr_t second, std::int32_t bytes) override;
  void start_receive(std::int32_t error, std::int32_t bytes) override;
  void close() override;
  void send_message(std::string text) override;

 private:
  udp_socket_t send_socket_;
  udp_socket_t receive_socket_;
  bool receiving_ = false;
};

}  // namespace utility
