#include "utility/network/broadcast_server.h"

#include <cstdint>
#include <cstring>

#include <nexa/memory.h>

#include "utility/network/answer_reader.h"

namespace utility {

using namespace search_protocol;

namespace {

// A dotted IPv4 text as a 32-bit value, the first octet highest.
bool parse_dotted(const char* text, std::uint32_t& value) {
  if (!text) return false;
  value = 0;
  int octets = 0;
  const char* p = text;
  while (octets < 4) {
    if (*p < '0' || *p > '9') return false;
    std::uint32_t octet = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) {
      octet = octet * 10 + static_cast<std::uint32_t>(*p++ - '0');
      ++digits;
    }
    if (octet > 255 || digits > 3) return false;
    value = (value << 8) | octet;
    ++octets;
    if (octets < 4) {
      if (*p++ != '.') return false;
    }
  }
  return *p == '\0';
}

}  // namespace

broadcast_server::~broadcast_server() {
  if (resend_) callback_reset(resend_.get());
  for (const auto& listener : listeners_) {
    if (listener->handler) callback_reset(listener->handler.get());
  }
}

std::string broadcast_server::broadcast_address(const char* ip, const char* mask) {
  std::uint32_t address = 0;
  std::uint32_t netmask = 0;
  if (!parse_dotted(ip, address) || !parse_dotted(mask, netmask)) return {};
  const std::uint32_t broadcast = (address & netmask) | ~netmask;
  return std::to_string(broadcast >> 24) + "." + std::to_string((broadcast >> 16) & 0xFF) + "." +
         std::to_string((broadcast >> 8) & 0xFF) + "." + std::to_string(broadcast & 0xFF);
}

void broadcast_server::resend() { post_call(&search_server_t::send_message, message_); }

void broadcast_server::send_message(std::string text) {
  if (!timer_) {
    timer_ = nexa::timer_holder_t::create();
    // Bound by a plain pointer: close resets it before the server can go.
    resend_ = nexa::callback_t<void()>::bind_on(strand(), [server = this] { server->resend(); });
  }
  if (!socket_) {
    socket_ = udp_socket_t::create();
    if (!socket_) return;  // the socket type is missing: nothing can be sent
    socket_.attach_strand(strand());
    socket_.set_received_handler(received_handler_.get());
    socket_.set_sent_handler(sent_handler_.get());
    if (!socket_.open_broadcast(net_info_.ip, kBroadcastPort)) return;
    message_ = text;
    const std::string address = broadcast_address(net_info_.ip, net_info_.mask);
    if (!address.empty()) broadcast_address_ = address;
    open_listeners();
    relay_ = std::make_unique<answer_relay_t>(
        strand(), net_info_.ip, [server = this](const char* data, std::int32_t bytes, const char* sender) {
          server->read_and_deliver(data, bytes, sender);
        });
  }
  // Joins (or takes over) the answer relay before the request goes out, so that an answer
  // another search of this machine receives for it is passed on.
  if (relay_) relay_->refresh();
  // Only to the adapter's own network: without its broadcast address nothing goes out.
  if (!broadcast_address_) return;
  // Every text goes out once now; the first one (a search request) is the one repeated.
  const std::string& out = message_.empty() || text == message_ ? message_ : text;
  socket_.send_to(broadcast_address_->c_str(), kBroadcastPort, out);
  if (timer_) timer_.wait(period_ * 1000, resend_.get());
}

void broadcast_server::start_receive(std::int32_t, std::int32_t) {
  if (socket_ && !receiving_) {
    receiving_ = true;
    socket_.receive(buffer_, kReceiveBufferBytes);
  }
}

void broadcast_server::read_and_deliver(const char* data, std::int32_t bytes, const char* sender) {
  // The socket never reports more than the buffer holds; a count out of range reads nothing.
  const std::int32_t count = bytes < 0 ? 0 : (bytes > kReceiveBufferBytes ? kReceiveBufferBytes : bytes);
  if (count >= kShortestBroadcastAnswer) {
    const answer_t answer = read_answer(data, static_cast<std::size_t>(count), sender);
    if (answer.is_answer) deliver(answer.info, answer.status);
  }
}

void broadcast_server::handle_receive(char* sender, std::intptr_t, std::int32_t bytes) {
  // The system gave this datagram to this search's socket alone: the others get it through the
  // relay. (What the broadcast listeners hear, every search hears itself.)
  const bool fresh = !relay_ || bytes <= 0 ||
                     relay_->pass_on(buffer_, bytes > kReceiveBufferBytes ? kReceiveBufferBytes : bytes,
                                     sender);
  if (fresh) read_and_deliver(buffer_, bytes, sender);
  mem_free(sender);
  std::memset(buffer_, 0, kReceiveBufferBytes);
  if (socket_) socket_.receive(buffer_, kReceiveBufferBytes);
}

void broadcast_server::open_listeners() {
  std::vector<std::string> addresses;
  if (broadcast_address_) addresses.push_back(*broadcast_address_);
  if (hears_limited_) addresses.push_back("255.255.255.255");
  for (const std::string& address : addresses) {
    auto listener = std::make_unique<listener_t>();
    listener->socket = udp_socket_t::create();
    if (!listener->socket) return;
    listener_t* self = listener.get();
    // Bound by plain pointers: close resets the handler before the server or listener goes.
    listener->handler = decltype(listener->handler)::bind_on(
        strand(), [server = this, self](void* sender, std::intptr_t, std::int32_t bytes) {
          server->listener_received(self, static_cast<char*>(sender), bytes);
        });
    listener->socket.attach_strand(strand());
    listener->socket.set_received_handler(listener->handler.get());
    // Where the system cannot bind a broadcast address (Windows, whose socket on the adapter's
    // address hears broadcasts already), there is nothing more to hear.
    if (!listener->socket.open_broadcast(address.c_str(), kBroadcastPort)) {
      callback_reset(listener->handler.get());
      listener->socket.close_and_release();
      continue;
    }
    listener->socket.receive(listener->buffer.data(), kReceiveBufferBytes);
    listeners_.push_back(std::move(listener));
  }
}

void broadcast_server::listener_received(listener_t* listener, char* sender, std::int32_t bytes) {
  // The system hands this machine's own broadcasts (our requests and orders) back to sockets
  // bound to the broadcast address: no device holds the adapter's own address.
  if (!sender || std::strcmp(sender, net_info_.ip) != 0) {
    read_and_deliver(listener->buffer.data(), bytes, sender);
  }
  mem_free(sender);
  listener->buffer.fill(0);
  if (listener->socket) listener->socket.receive(listener->buffer.data(), kReceiveBufferBytes);
}

void broadcast_server::close() {
  reset_handlers();
  if (relay_) relay_->close();
  socket_.close_and_release();
  for (const auto& listener : listeners_) {
    if (listener->handler) callback_reset(listener->handler.get());
    listener->socket.close_and_release();
  }
  if (timer_) {
    if (resend_) callback_reset(resend_.get());
    timer_.cancel();
    timer_.reset();
  }
}

}  // namespace utility
