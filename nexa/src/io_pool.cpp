#include "nexa/src/io_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "nexa/atomic.h"

namespace nexa {

namespace {

std::uint32_t hold_from_environment() {
  const char* text = std::getenv("NEXA_HOLD_LAST_POOL_USER_MS");
  if (!text) return 0;
  const unsigned long value = std::strtoul(text, nullptr, 10);
  return static_cast<std::uint32_t>(std::min<unsigned long>(value, 10000));
}

}  // namespace

io_pool_t::io_pool_t() : hold_last_user_ms_(hold_from_environment()) {
  guard_.emplace(service_.get_executor());
}

io_pool_t::~io_pool_t() { stop(); }

void io_pool_t::add_user() { _atomic_inc(&users_); }

void io_pool_t::remove_user() {
  if (_atomic_dec(&users_) == 0 && hold_last_user_ms_ != 0) rk_sleep(hold_last_user_ms_);
}

void io_pool_t::grow(std::int32_t count) {
  count = std::min(count, kMaxThreads);
  for (std::int32_t running = threads_count(); running < count; ++running) {
    threads_[running] = new std::thread([this] { service_.run(); });
    threads_count_.store(running + 1, std::memory_order_release);
  }
}

bool io_pool_t::runs_on_this_thread() const {
  const std::thread::id self = std::this_thread::get_id();
  for (std::thread* thread : threads_) {
    if (thread && thread->get_id() == self) return true;
  }
  return false;
}

void io_pool_t::stop() {
  if (stopped_.exchange(true)) return;
  while (_atomic_add(&users_, 0) != 0) rk_sleep(1);
  guard_.reset();
  service_.stop();
  for (std::thread*& thread : threads_) {
    if (thread && thread->joinable()) thread->join();
  }
  for (std::thread*& thread : threads_) {
    delete thread;
    thread = nullptr;
  }
  threads_count_.store(0, std::memory_order_release);
}

void retire(std::shared_ptr<io_pool_t> pool) {
  if (!pool) return;
  if (pool->runs_on_this_thread()) {
    std::thread([pool = std::move(pool)]() mutable {
      pool->stop();
      pool.reset();
    }).detach();
    return;
  }
  pool->stop();
}

namespace {

// Creating, growing and destroying the shared pool are serialised here, so that two threads
// that meet the pool's first use do not both create it.
std::mutex& shared_pool_lock() {
  static std::mutex lock;
  return lock;
}

std::atomic<io_pool_t*> shared{nullptr};

io_pool_t& shared_locked(std::int32_t threads) {
  io_pool_t* pool = shared.load(std::memory_order_acquire);
  if (!pool) {
    pool = new io_pool_t();
    shared.store(pool, std::memory_order_release);
  }
  pool->grow(std::max<std::int32_t>(threads, 1));
  return *pool;
}

}  // namespace

io_pool_t& shared_pool() {
  io_pool_t* pool = shared.load(std::memory_order_acquire);
  if (pool && pool->threads_count() > 0) return *pool;
  std::lock_guard<std::mutex> hold(shared_pool_lock());
  return shared_locked(1);
}

void grow_shared_pool(std::int32_t count) {
  std::lock_guard<std::mutex> hold(shared_pool_lock());
  shared_locked(count);
}

void destroy_shared_pool() {
  std::lock_guard<std::mutex> hold(shared_pool_lock());
  io_pool_t* pool = shared.load(std::memory_order_acquire);
  if (!pool) return;
  shared.store(nullptr, std::memory_order_release);
  // From a handler on the pool itself the stop is left to another thread (see retire).
  retire(std::shared_ptr<io_pool_t>(pool));
}

}  // namespace nexa
