// "uid.impl.utility.device_search": finds the devices on the machine's networks and sends them
// orders. Each slot returns 0, or 1 when it does not apply (started twice, not started, an
// order with no adapter to go through).
#include <cstdint>
#include <mutex>
#include <utility>

#include <nexa/no_throw.h>
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/device_search.h"
#include "utility/network/adapter_plan.h"
#include "utility/network/device_search_impl.h"

namespace utility {
namespace {

class device_search_t : public nexa::bio_base_t<device_search_t> {
 public:
  // The last release ends a search the client did not stop: nothing searches or calls the
  // client on behalf of a component that is gone.
  ~device_search_t() { stop(); }

  std::int32_t start(std::int32_t mode, const char* ip, const char* mask, const char* gateway,
                     std::int32_t period, callback_m* callback) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (engine_) return 1;
    const net_info_t record = make_net_info(ip, mask, gateway);
    device_search_impl* engine = device_search_impl::create();
    engine_ = engine;
    engine->make_strand();
    engine->set_client(callback);
    engine->scan_adapters(record, mode, period);
    return 0;
  }

  std::int32_t search() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!engine_) return 1;
    engine_->search();
    return 0;
  }

  // Taken under the component lock too: an order that meets a stop on another thread then
  // finds the engine either whole or gone.
  std::int32_t set_ip(set_ip_order_t order) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!engine_) return 1;
    return engine_->set_ip(std::move(order)) ? 0 : 1;
  }

  std::int32_t set_config(set_config_order_t order) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!engine_) return 1;
    return engine_->set_config(std::move(order)) ? 0 : 1;
  }

  // The engine's stop waits for a result being handed to the client on another thread, and
  // that client may call this component: it is stopped after the component lock is let go.
  std::int32_t stop() {
    device_search_impl* engine = nullptr;
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (!engine_) return 1;
      engine = std::exchange(engine_, nullptr);
    }
    engine->stop();
    engine->release();
    return 0;
  }

 private:
  device_search_impl* engine_ = nullptr;
  std::recursive_mutex lock_;
};

device_search_t& self(void* object) { return *static_cast<device_search_t*>(object); }

// No exception crosses the table: a failure (out of memory) reads as "does not apply".
template <class F>
std::int32_t guarded(F&& body) noexcept {
  return nexa::no_throw(std::int32_t{1}, std::forward<F>(body));
}

std::int32_t start(void* object, std::int32_t mode, const char* ip, const char* mask,
                   const char* gateway, std::int32_t period, callback_m* callback) {
  return guarded([&] { return self(object).start(mode, ip, mask, gateway, period, callback); });
}

std::int32_t search(void* object) {
  return guarded([&] { return self(object).search(); });
}

std::int32_t set_ip(void* object, const char* sn, const char* conflict_ip, const char* ip,
                    const char* mask, const char* gateway) {
  return guarded([&] {
    set_ip_order_t order{text_or_absent(sn), text_or_absent(conflict_ip), text_or_absent(ip),
                         text_or_absent(mask), text_or_absent(gateway)};
    return self(object).set_ip(std::move(order));
  });
}

std::int32_t set_config(void* object, const char* ip, const char* mac, const char* wifi_mac,
                        std::int32_t mode, const char* sn, const char* dev_key, const char* lot,
                        std::int32_t update_type, const char* update_file, const char* md5) {
  return guarded([&] {
    set_config_order_t order;
    order.ip = text_or_absent(ip);
    order.mac = text_or_absent(mac);
    order.wifi_mac = text_or_absent(wifi_mac);
    order.mode = mode;
    order.sn = text_or_absent(sn);
    order.dev_key = text_or_absent(dev_key);
    order.lot = text_or_absent(lot);
    order.update_type = update_type;
    order.update_file = text_or_absent(update_file);
    order.md5 = text_or_absent(md5);
    return self(object).set_config(std::move(order));
  });
}

std::int32_t stop(void* object) {
  return guarded([&] { return self(object).stop(); });
}

nexa::type_tables_t<device_search::slot_count> tables;

}  // namespace

void register_device_search_type() {
  namespace d = device_search;
  nexa::register_type<device_search_t>(tables, d::uid, d::start.fill(&start),
                                       d::search.fill(&search), d::set_ip.fill(&set_ip),
                                       d::set_config.fill(&set_config), d::stop.fill(&stop));
}

}  // namespace utility
