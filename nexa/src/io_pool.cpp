#include "nexa/src/io_pool.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "nexa/atomic.h"

namespace nexa {

io_pool_t::io_pool_t() { guard_.emplace(service_.get_executor()); }

io_pool_t::~io_pool_t() { stop(); }

void io_pool_t::add_user() { _atomic_inc(&users_); }

void io_pool_t::remove_user() { _atomic_dec(&users_); }

void io_pool_t::grow(std::int32_t count) {
  count = std::min(count, kMaxThreads);
  for (std::int32_t running = threads_count(); running < count; ++running) {
    threads_[running] = new std::thread([this] { service_.run(); });
    threads_count_.store(running + 1, std::memory_order_release);
  }
}

void io_pool_t::stop() {
  if (stopped_) return;
  stopped_ = true;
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
  pool->stop();
  shared.store(nullptr, std::memory_order_release);
  delete pool;
}

}  // namespace nexa
