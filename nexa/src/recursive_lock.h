#pragma once
// The recursive mutex behind "uid.impl.nexa.ipc.mutex": the owner thread's tag, a recursion
// count, an interlocked lock word (0 free, 1 held), a count of the threads waiting for the word
// and a wait event made by the first thread that has to wait.
//
// An uncontended lock is one compare-and-swap and an unlock one plain store and one load: no
// interlocked operation on the way out. The price is that an unlock's store and its look at
// the waiter count may pass each other, so an unlock can miss a thread that began to wait at
// that very moment. A waiter therefore spins a little before it sleeps (a store becomes visible
// within that time), and it sleeps for a bounded time only, checking the word again each time
// it wakes: a missed wake-up costs at most a short delay, never a hang.
#include <atomic>
#include <cstdint>

#include "platform/thread_identity.h"

namespace platform {
class AutoResetEvent;
}

namespace nexa {

class recursive_lock_t {
 public:
  recursive_lock_t() = default;
  ~recursive_lock_t();
  recursive_lock_t(const recursive_lock_t&) = delete;
  recursive_lock_t& operator=(const recursive_lock_t&) = delete;

  void lock() {
    const std::uintptr_t self = platform::current_thread_tag();
    // Only this thread stores its own tag, so a relaxed read that sees it is exact.
    if (owner_.load(std::memory_order_relaxed) == self) {
      add_level();
      return;
    }
    if (!take_word()) lock_contended();
    take(self);
  }

  bool try_lock() {
    const std::uintptr_t self = platform::current_thread_tag();
    if (owner_.load(std::memory_order_relaxed) == self) {
      add_level();
      return true;
    }
    if (!take_word()) return false;
    take(self);
    return true;
  }

  // Meant for the owner. Another thread's unlock is the caller's fault and is not detected: it
  // takes a level off like the owner's would (and frees the lock at the last one).
  void unlock() {
    const std::int32_t left = depth_.load(std::memory_order_relaxed) - 1;
    depth_.store(left, std::memory_order_relaxed);
    if (left != 0) return;
    owner_.store(kNoOwner, std::memory_order_relaxed);
    word_.store(kFree, std::memory_order_release);
    if (waiters_.load(std::memory_order_acquire) != 0) wake_one();
  }

 private:
  static constexpr std::uintptr_t kNoOwner = 0;
  static constexpr std::int32_t kFree = 0;
  static constexpr std::int32_t kHeld = 1;

  bool take_word() {
    std::int32_t expected = kFree;
    return word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed);
  }

  // The depth is an atomic only so that a stray unlock from another thread is not a data race;
  // the owner alone changes it otherwise, so a plain load and store suffice.
  void add_level() {
    depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  void take(std::uintptr_t self) {
    owner_.store(self, std::memory_order_relaxed);
    depth_.store(1, std::memory_order_relaxed);
  }

  // Spins briefly, then sleeps on the wait event until the word is taken.
  void lock_contended();
  // Lets one sleeping waiter look at the word again.
  void wake_one();
  // The wait event, made on first need; null when the system cannot make one (the waiters then
  // poll the word).
  platform::AutoResetEvent* wait_event();
  bool spin_for_word();

  std::atomic<std::uintptr_t> owner_{kNoOwner};
  std::atomic<std::int32_t> depth_{0};
  std::atomic<std::int32_t> word_{kFree};
  std::atomic<std::int32_t> waiters_{0};
  std::atomic<platform::AutoResetEvent*> event_{nullptr};
};

}  // namespace nexa
