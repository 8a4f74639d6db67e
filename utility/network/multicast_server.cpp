#include "utility/network/multicast_server.h"

#include <cstring>

#include <nexa/memory.h>

#include "utility/network/answer_reader.h"

namespace utility {

using namespace search_protocol;

void multicast_server::send_message(std::string text) {
  if (!send_socket_) {
    send_socket_ = udp_socket_t::create();
    if (!send_socket_) return;  // the socket type is missing: nothing can be sent
    send_socket_.attach_strand(strand());
    send_socket_.set_sent_handler(sent_handler_.get());
    send_socket_.open_socket(net_info_.ip, kMulticastSendPort);

    receive_socket_ = udp_socket_t::create();
    if (!receive_socket_) return;
    receive_socket_.attach_strand(strand());
    receive_socket_.set_received_handler(received_handler_.get());
    // Joined on this server's adapter: answers arrive on the adapter the search left from, and
    // a join on the default adapter alone hears no other adapter's devices.
    const char* local = net_info_.ip[0] ? net_info_.ip : kLoopbackName;
    if (!receive_socket_.open_multicast(local, kMulticastAnswerPort, kMulticastAnswerGroup)) {
      return;
    }
  }
  send_socket_.send_to(kMulticastSendGroup, kMulticastSendPort, text);
}

void multicast_server::start_receive(std::int32_t, std::int32_t) {
  if (receive_socket_ && !receiving_) {
    receiving_ = true;
    std::memset(buffer_, 0, kReceiveBufferBytes);
    receive_socket_.receive(buffer_, kReceiveBufferBytes);
  }
}

void multicast_server::handle_receive(char* sender, std::intptr_t, std::int32_t bytes) {
  const std::int32_t count = bytes < 0 ? 0 : (bytes > kReceiveBufferBytes ? kReceiveBufferBytes : bytes);
  const answer_t answer = read_answer(buffer_, static_cast<std::size_t>(count), sender);
  if (answer.is_answer) deliver(answer.info, answer.status);
  mem_free(sender);
  if (receive_socket_) receive_socket_.receive(buffer_, kReceiveBufferBytes);
}

void multicast_server::close() {
  reset_handlers();
  send_socket_.close_and_release();
  receive_socket_.close_and_release();
}

}  // namespace utility
