// The push service while the time of day is set forward and back. This program puts its own
// time() in place of the C library's (the runtime's time service reads it), so it can step the
// time of day without touching the machine's clock.
#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include <nexa/bio.h>
#include <nexa/types/times.h>

#include "tests/utility/network/push_server.h"
#include "utility/network/push_session.h"
#include "utility/runtime_types.h"
#include "utility/components.h"

namespace {
std::atomic<long long> g_time_of_day_step{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) time_t time(time_t* out) {
  // The system clock reads the time of day without calling time(), so this cannot recurse.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  const time_t stepped = static_cast<time_t>(seconds + g_time_of_day_step.load());
  if (out) *out = stepped;
  return stepped;
}

namespace {

using namespace std::chrono_literals;
using utility::kPushHeartbeat;

struct Timeouts {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;
};

TEST(PushServiceClock, StepsOfTheTimeOfDayGiveNoTimeout) {
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  ASSERT_NE(utility::waited_type(utility::udp_socket_type), nullptr) << "wirekit did not load";
  // The stepped time is what the runtime's time service tells.
  const std::int64_t before = nexa::times::now_seconds();
  g_time_of_day_step = 1000;
  ASSERT_GE(nexa::times::now_seconds() - before, 999) << "the time service reads this time()";
  g_time_of_day_step = 0;

  pushtest::push_server_t server;  // never answers
  utility::push_timing_t timing;
  timing.heartbeat_ms = 50;
  timing.timeout_seconds = 3;
  Timeouts timeouts;
  auto callback = utility::push_callback_t::bind([&](std::int32_t status, push_message_t*) {
    if (status != utility::status::no_heartbeat) return;
    {
      std::lock_guard hold(timeouts.lock);
      ++timeouts.count;
    }
    timeouts.changed.notify_all();
  });
  struct closer_t {
    void operator()(utility::push_session_t* s) const {
      s->close();
      s->release();
    }
  };
  std::unique_ptr<utility::push_session_t, closer_t> session(
      utility::push_session_t::create(timing));
  session->set_callback(callback.get());
  ASSERT_EQ(session->init("127.0.0.1", server.port(), "ABC123"), utility::status::ok);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(session->start(), utility::status::ok);

  // Forward by a minute and more, then back by an hour, a few heartbeats each.
  for (const long long step : {61LL, -3600LL}) {
    g_time_of_day_step += step;
    for (int n = 0; n < 5; ++n) ASSERT_TRUE(server.receive_type(kPushHeartbeat)) << step;
  }
  {
    std::lock_guard hold(timeouts.lock);
    if (std::chrono::steady_clock::now() - started < 2500ms) {
      EXPECT_EQ(timeouts.count, 0) << "a step of the time of day is no silence of the server";
    }
  }
  // The silence itself is still noticed, after the time it really lasted.
  std::unique_lock hold(timeouts.lock);
  EXPECT_TRUE(timeouts.changed.wait_for(hold, 8s, [&] { return timeouts.count > 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
