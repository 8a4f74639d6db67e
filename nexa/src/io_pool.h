#pragma once
// An I/O service with a work guard and at most two worker threads.
#include <atomic>
#include <cstdint>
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
  void remove_user();
  // Starts worker threads up to min(count, 2); asking for fewer changes nothing.
  void grow(std::int32_t count);
  std::int32_t threads_count() const { return threads_count_.load(std::memory_order_acquire); }
  // Waits for the users to leave, drops the work guard, stops the service (queued handlers that
  // have not started are dropped) and joins the threads. Returns at once when already stopped.
  void stop();

 private:
  volatile std::int32_t users_ = 0;
  boost::asio::io_context service_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  // Read without the shared pool's lock by its fast path.
  std::atomic<std::int32_t> threads_count_{0};
  std::thread* threads_[kMaxThreads] = {nullptr, nullptr};
  bool stopped_ = false;
};

// The process-wide pool, created on first use and given at least one worker thread.
io_pool_t& shared_pool();
// Grows the shared pool (creating it when needed).
void grow_shared_pool(std::int32_t count);
// Stops and destroys the shared pool when there is one; the next use creates a new one.
void destroy_shared_pool();

}  // namespace nexa
