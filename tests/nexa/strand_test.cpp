#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <nexa/strand.h>
#include <nexa/types/strand.h>
#include <nexa/types/timer.h>

#include "tests/nexa/service_test_support.h"

namespace {

using nexatest::call_record_t;
using nexatest::counting_callback;
using nexatest::eventually;

using nexa::strand_holder_t;

void post(const strand_holder_t& strand, callback_m* callback) { strand.post(callback); }
void set_threads_count(std::int32_t count) { strand_holder_t::set_threads_count(count); }
void stop_service() { strand_holder_t::stop_service(); }

// Many posts from two threads onto one strand of a two-thread pool: each thread's posts run in
// its own posting order and no two callbacks overlap.
struct ordering_t {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> done{0};
  std::vector<int> seen;  // touched only on the strand
};

TEST(NexaStrand, CallbacksOnOneStrandNeverOverlapAndKeepPostingOrder) {
  set_threads_count(2);
  auto strand = strand_holder_t::create();
  ASSERT_TRUE(strand);
  ordering_t state;
  constexpr int kPerThread = 2000;
  auto poster = [&](int first) {
    for (int i = 0; i < kPerThread; ++i) {
      const int value = first + i;
      auto callback = nexa::callback_t<void()>::bind([&state, value]() {
        if (state.inside.fetch_add(1) != 0) state.overlapped = true;
        state.seen.push_back(value);
        std::this_thread::yield();
        state.inside.fetch_sub(1);
        state.done.fetch_add(1);
      });
      post(strand, callback.get());
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 100000);
  a.join();
  b.join();
  ASSERT_TRUE(eventually([&] { return state.done.load() == 2 * kPerThread; }));
  EXPECT_FALSE(state.overlapped.load());
  int last_a = -1;
  int last_b = 99999;
  for (int value : state.seen) {
    int& last = value < 100000 ? last_a : last_b;
    ASSERT_EQ(value, last + 1);
    last = value;
  }
}

TEST(NexaStrand, CallbackWithStrandRunsOnPoolThreadNotInsideInvoke) {
  auto strand = strand_holder_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  callback_set_strand(callback, strand.get());
  callback_invoke(callback);
  ASSERT_TRUE(eventually([&] { return record.calls.load() == 1; }));
  EXPECT_NE(record.thread.load(), std::this_thread::get_id());
  // The strand's own reference went back with the posted work; the callback holds the other.
  ASSERT_TRUE(eventually([&] { return nexatest::count_of(callback) == 1; }));
  callback_release(callback);
}

TEST(NexaStrand, PostReleasesItsReferenceAfterTheRun) {
  auto strand = strand_holder_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  post(strand, callback);
  ASSERT_TRUE(eventually(
      [&] { return record.calls.load() == 1 && nexatest::count_of(callback) == 1; }));
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaStrand, RawReferIsTheStrandFieldInsideTheObject) {
  auto strand = strand_holder_t::create();
  nexa::asio_strand_t* raw = strand_raw_refer(strand.get());
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(static_cast<void*>(raw), strand.get());
  EXPECT_EQ(reinterpret_cast<char*>(raw), static_cast<char*>(strand.get()) + sizeof(std::int32_t) +
                                              (alignof(nexa::asio_strand_t) > 4 ? 4 : 0));
  // Work dispatched on the raw strand runs on the shared pool's threads.
  std::atomic<bool> ran{false};
  boost::asio::post(*raw, [&] { ran = true; });
  EXPECT_TRUE(eventually([&] { return ran.load(); }));
  EXPECT_EQ(&raw->context(), strand_to_asio_service());
  EXPECT_FALSE(strand_running_in_this_thread(strand.get()));
  std::atomic<int> inside{-1};
  auto probe = nexa::callback_t<void()>::bind([&inside, object = strand.get()]() {
    inside = strand_running_in_this_thread(object) ? 1 : 0;
  });
  post(strand, probe.get());
  EXPECT_TRUE(eventually([&] { return inside.load() == 1; }));
}

TEST(NexaStrand, StopServiceWaitsForStrandUsersAndSecondCallReturnsAtOnce) {
  auto strand = strand_holder_t::create();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    stop_service();
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(stopped.load()) << "stop_service returned while a strand still used the pool";
  strand.reset();
  stopper.join();
  EXPECT_TRUE(stopped.load());
  stop_service();  // no pool: returns at once

  // The next use makes a fresh pool that runs work again.
  auto again = strand_holder_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  post(again, callback);
  EXPECT_TRUE(eventually([&] { return record.calls.load() == 1; }));
  callback_release(callback);
}

TEST(NexaStrandExtern, PostedWorkRunsOnlyAfterThreadsAreAdded) {
  asio_strand_extern_t* strand = asio_strand_extern_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  strand->post(callback);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(record.calls.load(), 0);
  strand->set_threads_count(1);
  EXPECT_TRUE(eventually([&] { return record.calls.load() == 1; }));
  EXPECT_NE(record.thread.load(), std::this_thread::get_id());
  strand->stop_service();
  strand->stop_service();  // already stopped: returns at once
  EXPECT_EQ(strand->release(), 0);
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaStrandExtern, DestroyingStopsThePoolAndReturnsQueuedCallbacksUncalled) {
  asio_strand_extern_t* strand = asio_strand_extern_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  strand->post(callback);
  EXPECT_EQ(nexatest::count_of(callback), 2);
  EXPECT_EQ(strand->release(), 0);  // no threads ever ran: the queued work is dropped
  EXPECT_EQ(record.calls.load(), 0);
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaStrandExtern, TwoThreadPoolKeepsOrderOnItsStrand) {
  asio_strand_extern_t* strand = asio_strand_extern_t::create();
  strand->set_threads_count(5);
  ordering_t state;
  constexpr int kPosts = 2000;
  for (int i = 0; i < kPosts; ++i) {
    auto callback = nexa::callback_t<void()>::bind([&state, i]() {
      if (state.inside.fetch_add(1) != 0) state.overlapped = true;
      state.seen.push_back(i);
      state.inside.fetch_sub(1);
      state.done.fetch_add(1);
    });
    strand->post(callback.get());
  }
  ASSERT_TRUE(eventually([&] { return state.done.load() == kPosts; }));
  EXPECT_FALSE(state.overlapped.load());
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(state.seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(strand->release(), 0);  // stops and joins the two workers
}

TEST(NexaStrand, CallbackCarryingAnotherStrandPostedHereRunsOnItsOwn) {
  auto here = strand_holder_t::create();
  auto own = strand_holder_t::create();
  std::atomic<int> on_own{-1};
  auto callback = nexa::callback_t<void()>::bind_on(own.get(), [&on_own, strand = own.get()] {
    on_own = strand_running_in_this_thread(strand) ? 1 : 0;
  });
  post(here, callback.get());
  ASSERT_TRUE(eventually([&] { return on_own.load() != -1; }));
  EXPECT_EQ(on_own.load(), 1);
}

TEST(NexaStrand, TimerCallbackCarryingAStrandRunsOnIt) {
  auto strand = strand_holder_t::create();
  auto timer = nexa::timer_holder_t::create();
  ASSERT_TRUE(timer);
  std::atomic<int> on_strand{-1};
  auto callback = nexa::callback_t<void()>::bind_on(strand.get(), [&on_strand, s = strand.get()] {
    on_strand = strand_running_in_this_thread(s) ? 1 : 0;
  });
  timer.wait(0, callback.get());
  ASSERT_TRUE(eventually([&] { return on_strand.load() != -1; }));
  EXPECT_EQ(on_strand.load(), 1);
}

// How many callbacks on three different strands of the shared pool run at the same time: each
// waits (at most 100 ms) for all three to be inside, so the answer is the number of threads.
int shared_pool_parallelism() {
  strand_holder_t strands[3] = {strand_holder_t::create(), strand_holder_t::create(),
                                strand_holder_t::create()};
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  for (const strand_holder_t& strand : strands) {
    auto callback = nexa::callback_t<void()>::bind([&] {
      const int now = inside.fetch_add(1) + 1;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      eventually([&] { return inside.load() == 3; }, std::chrono::milliseconds(100));
      inside.fetch_sub(1);
      done.fetch_add(1);
    });
    strand.post(callback.get());
  }
  eventually([&] { return done.load() == 3; });
  return most.load();
}

TEST(NexaStrand, SharedPoolGrowsToTwoThreadsAtMostAndNeverShrinks) {
  stop_service();  // the next strand makes a fresh pool with one thread
  {
    auto first = strand_holder_t::create();
    set_threads_count(0);
    EXPECT_EQ(shared_pool_parallelism(), 1) << "set_threads_count(0) changed the pool";
    set_threads_count(5);
    EXPECT_EQ(shared_pool_parallelism(), 2) << "set_threads_count(5) is clamped to two threads";
    set_threads_count(1);
    EXPECT_EQ(shared_pool_parallelism(), 2) << "asking for fewer threads shrank the pool";
  }
  stop_service();
}

void set_hold_after_last_user(const char* milliseconds) {
#if defined(_WIN32)
  _putenv_s("NEXA_HOLD_LAST_POOL_USER_MS", milliseconds);
#else
  if (*milliseconds) {
    setenv("NEXA_HOLD_LAST_POOL_USER_MS", milliseconds, 1);
  } else {
    unsetenv("NEXA_HOLD_LAST_POOL_USER_MS");
  }
#endif
}

// A strand or timer released while another thread's stop_service waits for the pool's last
// user: the pool (with its service) is destroyed as soon as the count reaches 0, so nothing of
// the object may touch the service after that. The pool's test hold keeps the releasing thread
// 100 ms after the count reached 0, which lets the stop finish first; a member destroyed after
// leaving the pool is then a use after free that the sanitizer builds report.
TEST(NexaStrand, ReleasingTheLastUserWhileStopServiceWaitsTouchesNoFreedService) {
  struct case_t {
    const char* name;
    std::function<std::function<void()>()> make;  // makes the object, answers its release
  };
  const case_t cases[] = {
      {"strand",
       [] {
         auto strand = std::make_shared<strand_holder_t>(strand_holder_t::create());
         return [strand] { strand->reset(); };
       }},
      {"timer with a pending wait",
       [] {
         auto timer = std::make_shared<nexa::timer_holder_t>(nexa::timer_holder_t::create());
         auto callback = nexa::callback_t<void()>::bind([] {});
         timer->wait(60000, callback.get());
         return [timer] { timer->reset(); };
       }},
  };
  for (const case_t& c : cases) {
    stop_service();
    set_hold_after_last_user("100");
    std::function<void()> release = c.make();
    set_hold_after_last_user("");
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      stop_service();
      stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(stopped.load()) << c.name;
    release();
    stopper.join();
    EXPECT_TRUE(stopped.load()) << c.name;
  }
  // A fresh pool without the hold serves the tests that follow.
  auto again = strand_holder_t::create();
  call_record_t record;
  callback_m* callback = counting_callback(record);
  post(again, callback);
  EXPECT_TRUE(eventually([&] { return record.calls.load() == 1; }));
  callback_release(callback);
}

// Releasing the last reference to a strand with a private pool from a handler on that very
// pool: the pool cannot join the thread it runs on, so another thread ends it once the handler
// has returned. Work queued behind the handler is dropped and its reference given back.
TEST(NexaStrandExtern, LastReleaseFromItsOwnHandlerEndsThePoolWithoutAborting) {
  struct case_t {
    const char* name;
    std::function<void(callback_m*)> post;
    std::function<void()> release;
  };
  asio_strand_extern_t* strand = nullptr;
  asio_strand_alarm_t* alarm = nullptr;
  const case_t cases[] = {
      {"asio_strand_extern_t", [&](callback_m* c) { strand->post(c); },
       [&] { strand->release(); }},
      {"asio_strand_alarm_t", [&](callback_m* c) { alarm->post(c); }, [&] { alarm->release(); }},
  };
  for (const case_t& c : cases) {
    strand = asio_strand_extern_t::create();
    alarm = asio_strand_alarm_t::create();
    // Only the case's own object is released from its handler; the other one goes here.
    std::atomic<bool> released{false};
    auto last_release = nexa::callback_t<void()>::bind([&] {
      c.release();
      released = true;
    });
    call_record_t behind;
    callback_m* queued_behind = counting_callback(behind);
    c.post(last_release.get());
    c.post(queued_behind);
    if (c.name == cases[0].name) {
      alarm->release();
      strand->set_threads_count(2);
    } else {
      strand->release();
      alarm->set_threads_count(2);
    }
    ASSERT_TRUE(eventually([&] { return released.load(); })) << c.name;
    EXPECT_TRUE(eventually([&] { return nexatest::count_of(queued_behind) == 1; })) << c.name;
    EXPECT_TRUE(eventually([&] { return nexatest::count_of(last_release.get()) == 1; }))
        << c.name;
    callback_release(queued_behind);
  }
  // The pools let go in the handlers may still be stopping on helper threads. A program ends its
  // posted work before it exits, which waits for them: none may run on while the process ends
  // (under Wine the test program then never ended, one run in three).
  nexa::strand_holder_t::stop_service();
}

}  // namespace
