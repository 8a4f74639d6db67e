#pragma once
// The recursive mutex behind "uid.impl.nexa.ipc.mutex": the owner's thread id, a recursion
// count and an interlocked lock word (0 free, 1 held, 2 held with waiters). An uncontended
// lock or unlock is one interlocked operation; only a contended one waits in the system.
#include <atomic>
#include <cstdint>
#include <thread>

namespace nexa {

class recursive_lock_t {
 public:
  void lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread can have stored its own id, so a relaxed read that sees it is exact.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    std::int32_t expected = kFree;
    if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
      lock_contended(expected);
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  bool try_lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return true;
    }
    std::int32_t expected = kFree;
    if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
      return false;
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  // By the owner only (another thread's unlock is the caller's fault and is not detected).
  void unlock() {
    if (--depth_ != 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (word_.exchange(kFree, std::memory_order_release) == kWaiting) word_.notify_one();
  }

 private:
  static constexpr std::int32_t kFree = 0;
  static constexpr std::int32_t kHeld = 1;
  static constexpr std::int32_t kWaiting = 2;

  // Marks the word as waited on and sleeps until an unlock frees it; whoever takes it this
  // way keeps the mark, so its own unlock wakes the next waiter.
  void lock_contended(std::int32_t seen) {
    if (seen != kWaiting) seen = word_.exchange(kWaiting, std::memory_order_acquire);
    while (seen != kFree) {
      word_.wait(kWaiting, std::memory_order_relaxed);
      seen = word_.exchange(kWaiting, std::memory_order_acquire);
    }
  }

  std::atomic<std::thread::id> owner_{};
  std::int32_t depth_ = 0;  // touched by the owner only
  std::atomic<std::int32_t> word_{kFree};
};

}  // namespace nexa
