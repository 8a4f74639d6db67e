#include "utility/network/search_server.h"

#include <cstring>

#include <nexa/memory.h>

namespace utility {

search_server_t::search_server_t() : buffer_(receive_buffer_) {}

search_server_t::~search_server_t() { reset_handlers(); }

void search_server_t::set_net_info(net_info_t* net_info, std::int32_t period) {
  period_ = period;
  if (!net_info) return;
  std::memcpy(&net_info_, net_info, sizeof net_info_);
  mem_free(net_info);
}

void search_server_t::set_strand(void* strand) {
  use_strand(strand);
  // The handlers hold the server by a plain pointer: the server resets them before it goes
  // (close, destruction), and a reset handler calls nothing.
  if (!received_handler_) {
    received_handler_ = decltype(received_handler_)::bind(
        [server = this](void* sender, std::intptr_t second, std::int32_t bytes) {
          server->handle_receive(static_cast<char*>(sender), second, bytes);
        });
  }
  if (!sent_handler_) {
    sent_handler_ = decltype(sent_handler_)::bind(
        [server = this](std::int32_t error, std::int32_t bytes) {
          server->start_receive(error, bytes);
        });
  }
  received_handler_.set_strand(strand);
  sent_handler_.set_strand(strand);
}

void search_server_t::reset_handlers() {
  if (received_handler_) callback_reset(received_handler_.get());
  if (sent_handler_) callback_reset(sent_handler_.get());
}

}  // namespace utility
