/*
 * Tests the timer through timer_holder_t: wait schedules a callback that runs on a pool thread,
 * while a later wait, a cancel or releasing the timer drops the pending callback uncalled. Each
 * callback comes from counting_callback with count 1 held by the test, and a pending wait holds a
 * second reference. The tests therefore wait for the count to fall back to 1 before the test's own
 * release, which then returns 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nexa/types/timer.h>

#include "tests/nexa/service_test_support.h"

namespace {

using nexatest::call_record_t;
using nexatest::counting_callback;
using nexatest::eventually;

using nexa::timer_holder_t;

void wait(const timer_holder_t& timer, std::int32_t ms, callback_m* callback) {
  timer.wait(ms, callback);
}
std::intptr_t cancel(const timer_holder_t& timer) { return timer.cancel(); }

TEST(NexaTimer, ZeroMillisecondsFiresSoonOnAPoolThreadNotInsideWait) {
  auto timer = timer_holder_t::create();
  ASSERT_TRUE(timer);
  call_record_t record;
  callback_m* callback = counting_callback(record);
  // Zero milliseconds still runs the callback later on another thread, never inside this call.
  wait(timer, 0, callback);
  ASSERT_TRUE(eventually([&] { return record.calls.load() == 1; }));
  EXPECT_NE(record.thread.load(), std::this_thread::get_id());
  ASSERT_TRUE(eventually([&] { return nexatest::count_of(callback) == 1; }));
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaTimer, SecondWaitReleasesTheFirstCallbackUncalled) {
  auto timer = timer_holder_t::create();
  call_record_t first_record;
  call_record_t second_record;
  callback_m* first = counting_callback(first_record);
  callback_m* second = counting_callback(second_record);
  // The 0 ms wait replaces the pending 200 ms one, whose callback is released without being
  // called.
  wait(timer, 200, first);
  wait(timer, 0, second);
  ASSERT_TRUE(eventually([&] { return second_record.calls.load() == 1; }));
  ASSERT_TRUE(eventually(
      [&] { return nexatest::count_of(first) == 1 && nexatest::count_of(second) == 1; }));
  // Sleeping past the first wait's 200 ms shows that its callback never runs late.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(first_record.calls.load(), 0);
  EXPECT_EQ(second_record.calls.load(), 1);
  callback_release(first);
  callback_release(second);
}

TEST(NexaTimer, CancelOnIdleTimerIsZeroAndOnPendingOneCallsNothing) {
  auto timer = timer_holder_t::create();
  // cancel returns 0 when nothing is pending and 1 when it drops a pending wait.
  EXPECT_EQ(cancel(timer), 0);
  call_record_t record;
  callback_m* callback = counting_callback(record);
  wait(timer, 10000, callback);
  EXPECT_EQ(cancel(timer), 1);
  ASSERT_TRUE(eventually([&] { return nexatest::count_of(callback) == 1; }));
  EXPECT_EQ(record.calls.load(), 0);
  callback_release(callback);
}

TEST(NexaTimer, ReleasingAPendingTimerReturnsTheReferenceWithoutCalling) {
  auto timer = timer_holder_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  wait(timer, 10000, callback);
  // Two references: the test's own and the one held by the pending wait.
  EXPECT_EQ(nexatest::count_of(callback), 2);
  timer.reset();
  ASSERT_TRUE(eventually([&] { return nexatest::count_of(callback) == 1; }));
  EXPECT_EQ(record.calls.load(), 0);
  callback_release(callback);
}

TEST(NexaTimer, NullCallbackAndWaitAgainFromTheCallback) {
  auto timer = timer_holder_t::create();
  wait(timer, 0, nullptr);  // fires with nothing to call
  // A periodic timer: the callback waits again until it has run three times.
  struct state_t {
    timer_holder_t* timer;
    std::atomic<int> runs{0};
    callback_m* self = nullptr;
  } state{&timer};
  // Re-arms the timer from inside the callback: runs 1 and 2 wait again, and run 3 stops because
  // fetch_add + 1 then reaches 3.
  state.self = nexa::callback_t<void()>::bind([&state]() {
                 if (state.runs.fetch_add(1) + 1 < 3) wait(*state.timer, 1, state.self);
               }).detach();
  wait(timer, 1, state.self);
  // A count of 1 after the third run shows that the timer gave back the reference of its last
  // wait.
  ASSERT_TRUE(eventually(
      [&] { return state.runs.load() == 3 && nexatest::count_of(state.self) == 1; }));
  callback_release(state.self);
}

}  // namespace
