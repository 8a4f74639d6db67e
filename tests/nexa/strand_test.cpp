#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <nexa/strand.h>
#include <nexa/types/strand.h>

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

}  // namespace
