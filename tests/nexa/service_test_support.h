#pragma once
// Shared pieces of the service tests: waiting for work on other threads, and callbacks that
// count their calls and clears.
#include <atomic>
#include <chrono>
#include <thread>

#include <nexa/atomic.h>
#include <nexa/callback.h>
#include <nexa/callback_holder.h>

namespace nexatest {

// Polls until the condition holds; false when it still does not after the limit.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The reference count as other threads leave it (read with an interlocked operation).
inline std::int32_t count_of(callback_m* callback) { return _atomic_add(&callback->count, 0); }

struct call_record_t {
  std::atomic<int> calls{0};
  std::atomic<std::thread::id> thread{};
};

// A callback (count 1, owned by the caller) that counts its calls and notes the thread.
inline callback_m* counting_callback(call_record_t& record) {
  return nexa::callback_t<void()>::bind([&record]() {
           record.thread.store(std::this_thread::get_id());
           record.calls.fetch_add(1);
         })
      .detach();
}

}  // namespace nexatest
