#pragma once
// The device search engine: one strand shared by its servers, its relay step and the client's
// callback, the servers of every suitable adapter, and the orders sent through them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nexa/bio_base.h>
#include <nexa/callback_holder.h>
#include <nexa/types/strand.h>

#include "utility/network/search_message.h"
#include "utility/network/search_protocol.h"
#include "utility/device_search.h"
#include "utility/network/search_server.h"

namespace utility {

class device_search_impl : public nexa::bio_base_t<device_search_impl> {
 public:
  using client_callback_t = nexa::callback_t<void(device_info_t, std::int32_t)>;

  device_search_impl();
  ~device_search_impl();

  // Makes the strand and the relay callback on it; false when the strand type is missing.
  bool make_strand();
  void* strand() const { return strand_.get(); }
  // Takes a reference to the client's callback and gives it the engine's strand.
  void set_client(callback_m* callback);

  // Creates the servers of every suitable adapter (mode 1 broadcast, 2 multicast, else both).
  void scan_adapters(const net_info_t& client_record, std::int32_t mode, std::int32_t period);
  // Creates the servers for one record.
  void create_servers(const net_info_t& record, std::int32_t mode, std::int32_t period);

  void search();
  // False when no server took the order (none, or stopped): nothing goes out.
  bool set_ip(set_ip_order_t order);
  bool set_config(set_config_order_t order);
  // Sets the closing flag and waits for a call of the client's callback under way on another
  // thread: from its return on, the callback is not called again. From inside the callback it
  // does not wait for itself.
  void stop();
  bool closing() const { return closing_.load(std::memory_order_acquire) != 0; }

  // The relay step, on the strand: a server's result goes on to the client unless closing.
  void relay(const device_info_t& info, std::int32_t status);

  // The callback through which every server delivers its results.
  const search_server_t::result_callback_t& relay_callback() const { return relay_; }

  // For tests: the servers with the records they were given.
  struct server_entry_t {
    search_server_t* server;
    net_info_t record;  // zero when the server got none
  };
  const std::vector<server_entry_t>& servers() const { return servers_; }

 private:
  bool send_all(search_protocol::message_kind_t kind);
  void shut_down_servers();

  nexa::strand_holder_t strand_;
  client_callback_t client_;
  search_server_t::result_callback_t relay_;
  std::string message_;
  std::atomic<std::int32_t> closing_{0};
  // Held by the relay step while it checks the flag and marks its call, and by stop while it sets
  // the flag; never while the client runs, since the client's calls (stop, search) may need it.
  std::mutex relay_lock_;
  std::condition_variable delivery_ended_;
  std::thread::id delivering_;  // the thread calling the client now, if any
  set_ip_order_t set_ip_;
  set_config_order_t set_config_;
  std::vector<server_entry_t> servers_;
  bool hears_limited_broadcast_ = false;  // a broadcast server hears 255.255.255.255
};

}  // namespace utility
