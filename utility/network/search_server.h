#pragma once
// A search server: the device search over one transport on one adapter. Every operation runs on
// the strand it shares with its engine, so a server needs no lock.
#include <cstdint>
#include <string>

#include <nexa/active_object.h>
#include <nexa/bio_base.h>
#include <nexa/callback_holder.h>

#include "utility/network/search_protocol.h"
#include "utility/device_search.h"

namespace utility {

class search_server_t : public nexa::active_object_tt<search_server_t>,
                        public nexa::bio_base_t<search_server_t> {
 public:
  using result_callback_t = nexa::callback_t<void(device_info_t, std::int32_t)>;

  search_server_t();
  virtual ~search_server_t();

  virtual search_protocol::server_type_t server_type() const { return search_protocol::kNoServer; }
  // A datagram of bytes bytes has arrived in the receive buffer from sender (a heap text the
  // server frees).
  virtual void handle_receive(char* sender, std::intptr_t second, std::int32_t bytes) = 0;
  // A send has completed.
  virtual void start_receive(std::int32_t error, std::int32_t bytes) = 0;
  virtual void close() = 0;
  virtual void send_message(std::string text) = 0;
  // Takes the period; copies the record (when there is one) and gives its block back with
  // mem_free.
  virtual void set_net_info(net_info_t* net_info, std::int32_t period);

  // Shares the engine's strand and makes the socket handlers on it; before any post.
  void set_strand(void* strand);
  void set_result_callback(const result_callback_t& result) { result_ = result; }

  // For tests: what the server holds.
  const net_info_t& net_info() const { return net_info_; }
  std::int32_t period() const { return period_; }

 protected:
  // Hands a read answer to the engine: at once when this runs on the strand the callback
  // carries (the server's handlers do), else posted there.
  void deliver(const device_info_t& info, std::int32_t status) const {
    void* carried = result_.strand();
    if (carried && strand_running_in_this_thread(carried)) {
      result_(info, status);
    } else {
      result_.invoke(info, status);
    }
  }
  // Cancels the handlers, so that a socket or an event under way calls nothing any more.
  void reset_handlers();

  // Called (extra, sender, second, bytes) by the socket: the sender is a pointer whose block
  // the server owns, not a text to copy.
  nexa::callback_t<void(void*, std::intptr_t, std::int32_t)> received_handler_;
  nexa::callback_t<void(std::int32_t, std::int32_t)> sent_handler_;
  result_callback_t result_;
  char* buffer_;
  net_info_t net_info_{};
  std::int32_t period_ = search_protocol::kDefaultPeriodSeconds;
  char receive_buffer_[search_protocol::kReceiveBufferBytes] = {};
};

}  // namespace utility
