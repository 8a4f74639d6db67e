#include "nexa/src/recursive_lock.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "platform/event.h"

namespace nexa {

namespace {

// How often a waiter looks at the word before it sleeps, and the bounds of its sleeps.
constexpr int kSpins = 200;
constexpr int kFirstSleepMs = 1;
constexpr int kLongestSleepMs = 64;

void cpu_relax() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

recursive_lock_t::~recursive_lock_t() { delete event_.load(std::memory_order_acquire); }

bool recursive_lock_t::spin_for_word() {
  for (int i = 0; i < kSpins; ++i) {
    if (word_.load(std::memory_order_relaxed) == kFree && take_word()) return true;
    cpu_relax();
  }
  return false;
}

platform::AutoResetEvent* recursive_lock_t::wait_event() {
  if (platform::AutoResetEvent* event = event_.load(std::memory_order_acquire)) return event;
  platform::AutoResetEvent* made = nullptr;
  try {
    made = new platform::AutoResetEvent();
  } catch (...) {
    return nullptr;  // no memory: this waiter polls
  }
  if (!made->valid()) {
    delete made;
    return nullptr;
  }
  platform::AutoResetEvent* expected = nullptr;
  if (event_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  delete made;  // another waiter made one first
  return expected;
}

void recursive_lock_t::lock_contended() {
  if (spin_for_word()) return;
  platform::AutoResetEvent* event = wait_event();
  // Counted before the word is looked at again: an unlock that stores after this look sees the
  // count (or its store is seen by the spin below).
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  int sleep_ms = kFirstSleepMs;
  while (!take_word() && !spin_for_word()) {
    if (event) {
      event->wait_for(sleep_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    }
    sleep_ms = std::min(sleep_ms * 2, kLongestSleepMs);
  }
  waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void recursive_lock_t::wake_one() {
  if (platform::AutoResetEvent* event = event_.load(std::memory_order_acquire)) event->set();
}

}  // namespace nexa
