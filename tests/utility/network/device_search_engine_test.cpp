// The engine and the component without a network: results, the closing flag and the status of
// each operation. No search is sent here (that would reach the machine's real adapters).
#include "utility/network/device_search_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <nexa/nexa.h>

#include "tests/utility/network/companions_loaded.h"
#include "utility/device_search.h"
#include "utility/network/adapter_plan.h"

namespace {

using namespace std::chrono_literals;
using utility::device_info_t;
using utility::device_search_impl;

struct Seen {
  std::atomic<int> calls{0};
  std::atomic<int> after_stop{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> off_strand{false};
  void* strand = nullptr;
};

TEST(DeviceSearchEngine, ResultsReachTheClientOnTheEngineStrandUntilStop) {
  ASSERT_TRUE(networktest::companions_loaded());
  Seen seen;
  auto client = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [&seen](device_info_t info, std::int32_t status) {
        if (seen.stopped.load()) ++seen.after_stop;
        if (!strand_running_in_this_thread(seen.strand)) seen.off_strand = true;
        if (std::strcmp(info.sn, "SN") != 0 || status != 1) seen.off_strand = true;
        ++seen.calls;
      });
  device_search_impl* engine = device_search_impl::create();
  ASSERT_TRUE(engine->make_strand());
  engine->set_client(client.get());
  seen.strand = engine->strand();
  EXPECT_EQ(client.strand(), engine->strand()) << "the client's callback carries the strand";

  device_info_t info{};
  std::strcpy(info.sn, "SN");
  const auto relay = engine->relay_callback();
  // Results pour in from another thread while the client stops: once stop has returned,
  // nothing more reaches the client, not even a result already past the relay's check.
  std::atomic<bool> pouring{true};
  std::thread sender([&] {
    for (int i = 0; i < 20000 && pouring.load(); ++i) relay.invoke(info, 1);
  });
  for (int i = 0; i < 500 && seen.calls.load() < 50; ++i) std::this_thread::sleep_for(1ms);
  engine->stop();
  seen.stopped = true;
  std::this_thread::sleep_for(50ms);
  pouring = false;
  sender.join();
  std::this_thread::sleep_for(100ms);
  EXPECT_GT(seen.calls.load(), 0);
  EXPECT_EQ(seen.after_stop.load(), 0);
  EXPECT_FALSE(seen.off_strand.load());
  engine->release();
}

TEST(DeviceSearchEngine, OrdersAfterStopAndWithoutServersSendNothing) {
  ASSERT_TRUE(networktest::companions_loaded());
  device_search_impl* engine = device_search_impl::create();
  ASSERT_TRUE(engine->make_strand());
  engine->search();  // no servers: nothing to send to
  utility::set_config_order_t order;  // no IP text
  EXPECT_FALSE(engine->set_config(order)) << "no server took the order";
  engine->stop();
  EXPECT_TRUE(engine->closing());
  EXPECT_FALSE(engine->set_ip({}));
  EXPECT_TRUE(engine->servers().empty());
  engine->release();
}

TEST(DeviceSearchEngine, CreatesServersByModeWithTheirRecords) {
  ASSERT_TRUE(networktest::companions_loaded());
  struct Case {
    std::int32_t mode;
    std::vector<std::int32_t> types;
  };
  const Case cases[] = {{1, {1}}, {2, {2}}, {0, {1, 2}}, {7, {1, 2}}};
  for (const Case& c : cases) {
    device_search_impl* engine = device_search_impl::create();
    ASSERT_TRUE(engine->make_strand());
    // No gateway is needed: the address and mask give the network.
    engine->create_servers(utility::make_net_info("192.168.1.10", "255.255.255.0", ""), c.mode, 0);
    const std::size_t whole = engine->servers().size();
    // Without a mask there is no broadcast address: no broadcast server, which would send to
    // some other network.
    engine->create_servers(utility::make_net_info("10.0.0.5", "", "10.0.0.1"), c.mode, 2);
    std::vector<std::int32_t> types;
    for (const auto& entry : engine->servers()) types.push_back(entry.server->server_type());
    std::vector<std::int32_t> expected = c.types;
    if (c.mode != 1) expected.push_back(2);
    EXPECT_EQ(types, expected) << "mode " << c.mode;
    EXPECT_STREQ(engine->servers().front().record.ip, "192.168.1.10");
    if (whole < engine->servers().size()) {
      EXPECT_STREQ(engine->servers().back().record.ip, "") << "an incomplete record is not given";
    }
    // Every server takes the client's period, with a record or without (set on the strand:
    // a step posted after those has seen them done).
    std::promise<void> settled;
    nexa::post_to_strand(engine->strand(), [&settled] { settled.set_value(); });
    ASSERT_EQ(settled.get_future().wait_for(5s), std::future_status::ready);
    for (std::size_t k = 0; k < engine->servers().size(); ++k) {
      EXPECT_EQ(engine->servers()[k].server->period(), k < whole ? 5 : 2) << "mode " << c.mode << " server " << k;
    }
    engine->stop();
    engine->release();
  }
}

// The component through its table, as a host calls it.
TEST(DeviceSearchComponent, OperationsThatDoNotApplyReturnOne) {
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  namespace d = utility::device_search;
  const bio_i made = _bio_create_by_uid_(d::uid);
  ASSERT_NE(made.obj, nullptr);
  const auto start = d::start.of(made.vtbl);
  const auto search = d::search.of(made.vtbl);
  const auto set_ip = d::set_ip.of(made.vtbl);
  const auto stop = d::stop.of(made.vtbl);
  auto client = nexa::callback_t<void(device_info_t, std::int32_t)>::bind(
      [](device_info_t, std::int32_t) {});
  EXPECT_EQ(search(made.obj), 1);
  EXPECT_EQ(set_ip(made.obj, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(stop(made.obj), 1);
  EXPECT_EQ(start(made.obj, 1, nullptr, nullptr, nullptr, 0, client.get()), 0);
  EXPECT_EQ(start(made.obj, 1, nullptr, nullptr, nullptr, 0, client.get()), 1);
  EXPECT_EQ(stop(made.obj), 0);
  EXPECT_EQ(stop(made.obj), 1);
  EXPECT_EQ(start(made.obj, 2, "1.2.3.4", nullptr, nullptr, 0, client.get()), 0) << "again after stop";
  EXPECT_EQ(stop(made.obj), 0);
  EXPECT_EQ(nexa::object_slots::release.of(nexa::object_table_after(made.vtbl, d::slot_count))(made.obj),
            0);
}

}  // namespace
