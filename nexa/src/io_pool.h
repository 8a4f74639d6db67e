#pragma once
// An I/O service with a work guard and at most two worker threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "nexa/asio.h"

namespace nexa {

class io_pool_t {
 public:
  static constexpr std::int32_t kMaxThreads = 2;

  io_pool_t();
  ~io_pool_t();
  io_pool_t(const io_pool_t&) = delete;
  io_pool_t& operator=(const io_pool_t&) = delete;

  boost::asio::io_context& service() { return service_; }
  void add_user();
  // An object that used the service must have destroyed its Asio members before it leaves:
  // a stop that waits for the last user may destroy the service as soon as the count is 0.
  void remove_user();
  // Starts worker threads up to min(count, 2); asking for fewer changes nothing.
  void grow(std::int32_t count);
  std::int32_t threads_count() const { return threads_count_.load(std::memory_order_acquire); }
  // Whether the calling thread is one of the pool's workers (which cannot join itself).
  bool runs_on_this_thread() const;
  // Waits for the users to leave, drops the work guard, stops the service (queued handlers that
  // have not started are dropped) and joins the threads. Returns at once when already stopped.
  // Never called on one of the pool's own threads: see retire.
  void stop();

 private:
  volatile std::int32_t users_ = 0;
  // A test seam: how long remove_user holds the thread that let the count reach 0, which makes
  // the moment after it wide enough for a test to see what still touches the service then.
  // Read once from NEXA_HOLD_LAST_POOL_USER_MS when the pool is made; 0 (no hold) otherwise.
  std::uint32_t hold_last_user_ms_ = 0;
  boost::asio::io_context service_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  // Read without the shared pool's lock by its fast path.
  std::atomic<std::int32_t> threads_count_{0};
  // Guards the thread slots and the stopped flag: growing and stopping may meet (a handler
  // that ends the pool's owner stops it while the owner's thread may still be growing it).
  std::mutex threads_lock_;
  std::thread* threads_[kMaxThreads] = {nullptr, nullptr};
  // Each worker's id, noted by the worker itself before it runs any handler.
  std::atomic<std::thread::id> ids_[kMaxThreads] = {};
  bool stopped_ = false;
};

// Stops the pool and lets the caller's share of it go. On one of the pool's own threads (a
// handler that drops the last reference to the pool's owner) that thread cannot join itself:
// a helper thread then stops the pool, joins every worker once its handler has returned, and
// drops its share, so the last share to go frees the pool off the pool's threads.
void retire(std::shared_ptr<io_pool_t> pool);
// Waits up to limit_ms for every helper thread of retire to have done its work; true when none
// is left. Called on a pool's own thread, that pool's helper cannot finish before the handler
// returns: it then gives up after the limit.
bool wait_for_retirements(std::int32_t limit_ms);
inline constexpr std::int32_t kRetirementLimitMs = 5000;

// The process-wide pool, created on first use and given at least one worker thread.
io_pool_t& shared_pool();
// Grows the shared pool (creating it when needed).
void grow_shared_pool(std::int32_t count);
// Stops and destroys the shared pool when there is one; the next use creates a new one.
void destroy_shared_pool();

}  // namespace nexa
