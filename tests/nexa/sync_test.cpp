#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <nexa/types/event.h>
#include <nexa/types/mutex.h>

#include "tests/nexa/service_test_support.h"

namespace {

using nexatest::eventually;

using nexa::event_holder_t;
using nexa::mutex_holder_t;

void lock(const mutex_holder_t& m) { m.lock(); }
std::uint8_t try_lock(const mutex_holder_t& m) { return m.try_lock() ? 1 : 0; }
void unlock(const mutex_holder_t& m) { m.unlock(); }

std::uint8_t try_lock_elsewhere(const mutex_holder_t& m) {
  std::uint8_t result = 0;
  std::thread([&] {
    result = try_lock(m);
    if (result) unlock(m);
  }).join();
  return result;
}

TEST(NexaMutex, RecursionNeedsAsManyUnlocksAsLocks) {
  auto m = mutex_holder_t::create();
  ASSERT_TRUE(m);
  lock(m);
  lock(m);
  EXPECT_EQ(try_lock(m), 1);  // the owner always gets one more level
  EXPECT_EQ(try_lock_elsewhere(m), 0);

  std::atomic<bool> locked{false};
  std::thread other([&] {
    lock(m);
    locked = true;
    unlock(m);
  });
  unlock(m);
  unlock(m);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(locked.load()) << "another thread got the mutex before the last unlock";
  EXPECT_EQ(try_lock_elsewhere(m), 0);
  unlock(m);
  other.join();
  EXPECT_TRUE(locked.load());
  EXPECT_EQ(try_lock_elsewhere(m), 1);
}

TEST(NexaMutex, TryLockOfAFreeMutexOwnsIt) {
  auto m = mutex_holder_t::create();
  EXPECT_EQ(try_lock(m), 1);
  EXPECT_EQ(try_lock_elsewhere(m), 0);
  unlock(m);
  EXPECT_EQ(try_lock_elsewhere(m), 1);
}

// Threads that take the mutex (twice, recursively) around a plain counter never lose an
// increment; the ThreadSanitizer build also sees any access the lock does not order.
TEST(NexaMutex, ContendedLockingLosesNoUpdate) {
  auto m = mutex_holder_t::create();
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  long long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock(m);
        if (i % 2) lock(m);
        ++counter;
        if (i % 2) unlock(m);
        unlock(m);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, static_cast<long long>(kThreads) * kRounds);
  EXPECT_EQ(try_lock_elsewhere(m), 1);
}

// Waiters that have gone to sleep (the owner keeps the mutex well past their spinning) are all
// woken in turn by the unlocks, and none gets in while another holds it.
TEST(NexaMutex, SleepingWaitersEachGetTheMutexInTurn) {
  auto m = mutex_holder_t::create();
  constexpr int kWaiters = 3;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> started{0};
  int turns = 0;
  lock(m);
  std::vector<std::thread> waiters;
  for (int t = 0; t < kWaiters; ++t) {
    waiters.emplace_back([&] {
      ++started;
      lock(m);
      if (inside.fetch_add(1) != 0) ++overlaps;
      ++turns;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      inside.fetch_sub(1);
      unlock(m);
    });
  }
  ASSERT_TRUE(eventually([&] { return started.load() == kWaiters; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(turns, 0);
  unlock(m);
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(turns, kWaiters);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(try_lock_elsewhere(m), 1);
}

// try_lock and lock from several threads at once: every increment made under the mutex
// survives, whichever way it was taken.
TEST(NexaMutex, TryLockAndLockTogetherLoseNoUpdate) {
  auto m = mutex_holder_t::create();
  constexpr int kThreads = 4;
  constexpr int kRounds = 10000;
  long long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if ((t + i) % 2) {
          while (!try_lock(m)) std::this_thread::yield();
        } else {
          lock(m);
        }
        ++counter;
        unlock(m);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, static_cast<long long>(kThreads) * kRounds);
}

// Unlocking from a thread that does not own the mutex is the caller's fault and is not
// detected: it takes the level off as the owner's unlock would, so the mutex is free after it.
TEST(NexaMutex, UnlockByAnotherThreadIsNotDetectedAndFreesTheLastLevel) {
  auto m = mutex_holder_t::create();
  lock(m);
  EXPECT_EQ(try_lock_elsewhere(m), 0);
  std::thread([&] { unlock(m); }).join();
  EXPECT_EQ(try_lock_elsewhere(m), 1);
}

std::int32_t wait(const event_holder_t& e, std::int32_t ms) { return e.wait(ms); }
std::uint8_t set(const event_holder_t& e) { return e.set() ? 1 : 0; }
std::uint8_t reset(const event_holder_t& e) { return e.reset_signal() ? 1 : 0; }

TEST(NexaEvent, AutoResetHoldsAtMostOneSignal) {
  auto e = event_holder_t::create();
  ASSERT_TRUE(e);
  struct step_t {
    char action;  // 'w' wait(0), 's' set, 'r' reset
    std::int32_t expected;
  };
  const step_t steps[] = {
      {'w', 1},                      // non-signalled after create
      {'s', 1}, {'w', 0}, {'w', 1},  // a signal is consumed by one wait
      {'s', 1}, {'s', 1}, {'w', 0}, {'w', 1},  // two sets are still one signal
      {'s', 1}, {'r', 1}, {'w', 1},            // reset discards an unconsumed signal
  };
  int index = 0;
  for (const step_t& step : steps) {
    std::int32_t result = 0;
    switch (step.action) {
      case 'w': result = wait(e, 0); break;
      case 's': result = set(e); break;
      default: result = reset(e); break;
    }
    EXPECT_EQ(result, step.expected) << "step " << index << " '" << step.action << "'";
    ++index;
  }
}

TEST(NexaEvent, SetFromAnotherThreadWakesAnEndlessWait) {
  auto e = event_holder_t::create();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    set(e);
  });
  EXPECT_EQ(wait(e, -1), 0);
  setter.join();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait(e, 30), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

TEST(NexaEvent, EachSetReleasesOneWaiter) {
  auto e = event_holder_t::create();
  std::atomic<int> woken{0};
  std::thread a([&] { if (wait(e, 5000) == 0) ++woken; });
  std::thread b([&] { if (wait(e, 5000) == 0) ++woken; });
  set(e);
  ASSERT_TRUE(eventually([&] { return woken.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken.load(), 1);
  set(e);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

}  // namespace
