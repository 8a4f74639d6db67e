#include "utility/network/device_search_impl.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include <nexa/memory.h>
#include <nexa/ref.h>

#include "platform/network_adapters.h"
#include "utility/device_search.h"
#include "utility/network/adapter_plan.h"
#include "utility/network/broadcast_server.h"
#include "utility/network/multicast_server.h"

namespace utility {

using namespace search_protocol;

namespace {

// One reference on the engine, held by the relay callback's functor until the callback is
// reset (when the engine shuts its servers down) or released.
using engine_ref_t = nexa::ref_t<device_search_impl>;

}  // namespace

device_search_impl::device_search_impl() = default;

device_search_impl::~device_search_impl() {
  for (server_entry_t& entry : servers_) entry.server->release();
}

bool device_search_impl::make_strand() {
  if (strand_) return true;
  strand_ = nexa::strand_holder_t::create();
  if (!strand_) return false;
  relay_ = search_server_t::result_callback_t::bind_on(
      strand_.get(), [engine = engine_ref_t::retain(this)](device_info_t info, std::int32_t status) {
        engine.get()->relay(info, status);
      });
  return true;
}

void device_search_impl::set_client(callback_m* callback) {
  if (!callback) return;
  client_ = client_callback_t(keep_callback<device_search::start.handover>(callback));
  client_.set_strand(strand_.get());
}

void device_search_impl::scan_adapters(const net_info_t& client_record, std::int32_t mode,
                                       std::int32_t period) {
  std::vector<platform::NetworkAdapter> adapters;
  switch (platform::list_network_adapters(adapters)) {
    case platform::AdapterScan::ok:
      break;
    case platform::AdapterScan::no_function:
      std::printf("can't get the function GetAdaptersInfo's address ");
      std::fflush(stdout);
      return;
    default:
      return;
  }
  for (const net_info_t& record : plan_server_records(adapters, client_record)) {
    create_servers(record, mode, period);
  }
}

void device_search_impl::create_servers(const net_info_t& record, std::int32_t mode,
                                        std::int32_t period) {
  // A record is whole with an address and a mask: they give the adapter's broadcast address
  // (the gateway is optional). Without one there is no network of the adapter's own to
  // broadcast to, so no broadcast server.
  const bool complete = !broadcast_server::broadcast_address(record.ip, record.mask).empty();
  std::vector<search_server_t*> made;
  if (mode != 2 && complete) {
    auto* server = search_server_t::create_as<broadcast_server>();
    // Answers to 255.255.255.255 reach every adapter's listener alike: one server hears them.
    server->hear_limited_broadcast(!hears_limited_broadcast_);
    hears_limited_broadcast_ = true;
    made.push_back(server);
  }
  if (mode != 1) made.push_back(search_server_t::create_as<multicast_server>());
  for (search_server_t* server : made) {
    server->set_strand(strand_.get());
    server->set_result_callback(relay_);
    servers_.push_back({server, complete ? record : net_info_t{}});
    net_info_t* block = nullptr;
    if (complete) {
      block = static_cast<net_info_t*>(mem_zalloc(sizeof(net_info_t)));
      if (block) *block = record;
    }
    // The client's period goes to every server, with a record or without.
    server->post_call(&search_server_t::set_net_info, block, effective_period(period));
  }
}

void device_search_impl::relay(const device_info_t& info, std::int32_t status) {
  {
    std::lock_guard<std::mutex> hold(relay_lock_);
    if (closing()) return;
    delivering_ = std::this_thread::get_id();
  }
  // Already on the engine's strand, which the client's callback carries: called here, without
  // the lock, and marked, so that stop waits for this call but a stop from inside it returns.
  client_(info, status);
  {
    std::lock_guard<std::mutex> hold(relay_lock_);
    delivering_ = {};
  }
  delivery_ended_.notify_all();
}

bool device_search_impl::send_all(message_kind_t kind) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  bool sent = false;
  for (const server_entry_t& entry : servers_) {
    try {
      message_ = compose_message(kind, entry.server->server_type(), entry.record, set_ip_,
                                 set_config_, now);
    } catch (...) {
      continue;  // no XML document type: nothing can be composed
    }
    entry.server->post_call(&search_server_t::send_message, message_);
    sent = true;
  }
  set_ip_ = {};
  set_config_ = {};
  message_.clear();
  return sent;
}

void device_search_impl::search() { send_all(kSearchRequest); }

bool device_search_impl::set_ip(set_ip_order_t order) {
  if (closing()) return false;
  set_ip_ = std::move(order);
  return send_all(kSetIpOrder);
}

bool device_search_impl::set_config(set_config_order_t order) {
  if (closing()) return false;
  set_config_ = std::move(order);
  return send_all(kSetConfigOrder);
}

void device_search_impl::stop() {
  {
    std::unique_lock<std::mutex> hold(relay_lock_);
    closing_.store(1, std::memory_order_release);
    const std::thread::id self = std::this_thread::get_id();
    delivery_ended_.wait(hold, [&] { return delivering_ == std::thread::id{} || delivering_ == self; });
  }
  if (!strand_) return;
  nexa::post_to_strand(strand_.get(), [engine = engine_ref_t::retain(this)] {
    engine.get()->shut_down_servers();
  });
}

void device_search_impl::shut_down_servers() {
  for (server_entry_t& entry : servers_) {
    entry.server->post_call(&search_server_t::close);
    entry.server->release();
  }
  servers_.clear();
  // The relay's functor holds the engine: resetting it ends that reference, and results still
  // queued behind this step find nothing to call.
  if (relay_) callback_reset(relay_.get());
  relay_.reset();
  client_.reset();
}

}  // namespace utility
