#pragma once
// One socket of the outside UDP type "uid.impl.nexa.net.udp_socket", through its tables.
#include <cstdint>
#include <string>

#include <nexa/nexa.h>
#include <wirekit/udp_socket.h>

#include "utility/runtime_types.h"

namespace utility {

class udp_socket_t {
 public:
  using holder_t = nexa::object_holder_t<udp_socket_type, WIREKIT_SLOT_COUNT>;

  udp_socket_t() = default;
  // A new socket; empty when the type has not registered within its wait.
  static udp_socket_t create();

  explicit operator bool() const { return static_cast<bool>(s_); }
  void* get() const { return s_.get(); }

  void attach_strand(void* strand) const;
  // No further events; the handlers are dropped.
  void shutdown() const;
  void set_received_handler(callback_m* handler) const;
  void set_sent_handler(callback_m* handler) const;
  bool open_broadcast(const char* local, std::uint16_t port) const;
  bool open_multicast(const char* local, std::uint16_t port, const char* group) const;
  bool open_socket(const char* local, std::uint16_t port) const;
  // Bound without sharing the port (see the socket type's control table).
  bool open_exclusive(const char* local, std::uint16_t port) const;
  // The bound port, 0 when not open.
  std::uint16_t local_port() const;
  void send_to(const char* host, std::uint16_t port, const std::string& data) const;
  // done, when given, is called (extra, int32_t error, int32_t bytes) instead of the handler.
  void send_to(const char* host, std::uint16_t port, const void* data, std::int32_t length,
               callback_m* done) const;
  void receive(void* buffer, std::int32_t capacity, callback_m* done = nullptr) const;
  // done is called (extra, int32_t error, int32_t bytes, uint32_t sender IPv4 address in host
  // order, int32_t sender port).
  void receive_from(void* buffer, std::int32_t capacity, callback_m* done) const;
  void close_socket() const;
  // close_socket, shutdown and the release, as a server gives a socket up.
  void close_and_release();

 private:
  explicit udp_socket_t(holder_t held) : s_(std::move(held)) {}
  vtbl_m* control_table() const;

  holder_t s_;
};

}  // namespace utility
