/*
 * Wraps one socket of the outside UDP type. create waits for the type to register before it makes
 * the socket, and each operation forwards to a slot of the socket object. Most go through the
 * holder's call; attach_strand, shutdown, receive_from, open_exclusive and local_port go through
 * the control table instead. close_and_release gives the socket up in a fixed order: close,
 * shutdown, then release of the holder.
 */
#include "utility/network/udp_socket.h"

namespace utility {

namespace u = wirekit::udp;

udp_socket_t udp_socket_t::create() {
  // When the type is not yet registered, this waits up to kTypeWaitMs. On timeout it returns an
  // empty socket, so callers must test operator bool before any other call.
  if (!waited_type(udp_socket_type)) return {};
  return udp_socket_t(holder_t::create());
}

// The socket control table lies directly after the base-object table.
vtbl_m* udp_socket_t::control_table() const {
  return reinterpret_cast<vtbl_m*>(nexa::slots_of(holder_t::object_table()) + 3);
}

void udp_socket_t::attach_strand(void* strand) const {
  u::attach_strand.of(control_table())(s_.get(), strand);
}

void udp_socket_t::shutdown() const { u::shutdown.of(control_table())(s_.get()); }

void udp_socket_t::set_received_handler(callback_m* handler) const {
  s_.call(u::set_received_handler, handler);
}

void udp_socket_t::set_sent_handler(callback_m* handler) const {
  s_.call(u::set_sent_handler, handler);
}

bool udp_socket_t::open_broadcast(const char* local, std::uint16_t port) const {
  return s_.call(u::open_broadcast, local, port) != 0;
}

bool udp_socket_t::open_multicast(const char* local, std::uint16_t port, const char* group) const {
  return s_.call(u::open_multicast, local, port, group) != 0;
}

bool udp_socket_t::open_socket(const char* local, std::uint16_t port) const {
  return s_.call(u::open_socket, local, port) != 0;
}

void udp_socket_t::send_to(const char* host, std::uint16_t port, const std::string& data) const {
  // No done callback is passed, so completion of this send reaches the handler set by
  // set_sent_handler.
  s_.call(u::send_to, host, port, static_cast<const void*>(data.data()),
          static_cast<std::int32_t>(data.size()), static_cast<callback_m*>(nullptr));
}

void udp_socket_t::send_to(const char* host, std::uint16_t port, const void* data,
                           std::int32_t length, callback_m* done) const {
  s_.call(u::send_to, host, port, data, length, done);
}

void udp_socket_t::receive(void* buffer, std::int32_t capacity, callback_m* done) const {
  s_.call(u::receive, buffer, capacity, done);
}

void udp_socket_t::receive_from(void* buffer, std::int32_t capacity, callback_m* done) const {
  u::receive_from.of(control_table())(s_.get(), buffer, capacity, done);
}

bool udp_socket_t::open_exclusive(const char* local, std::uint16_t port) const {
  return u::open_exclusive.of(control_table())(s_.get(), local, port) != 0;
}

std::uint16_t udp_socket_t::local_port() const {
  return u::local_port.of(control_table())(s_.get());
}

void udp_socket_t::close_socket() const { s_.call(u::close_socket); }

void udp_socket_t::close_and_release() {
  // An empty socket, from a failed create or an earlier release, returns without calling anything,
  // so repeating the call is harmless.
  if (!s_) return;
  close_socket();
  shutdown();
  // Dropping the holder comes last, after close_socket and shutdown have used the object it holds.
  s_.reset();
}

}  // namespace utility
