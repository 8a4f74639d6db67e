#include "nexa/src/io_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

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
  // Read first: once the count is 0 the pool may be gone.
  const std::uint32_t hold = hold_last_user_ms_;
  if (_atomic_dec(&users_) == 0 && hold != 0) rk_sleep(hold);
}

void io_pool_t::grow(std::int32_t count) {
  count = std::min(count, kMaxThreads);
  std::lock_guard<std::mutex> hold(threads_lock_);
  if (stopped_) return;
  for (std::int32_t running = threads_count(); running < count; ++running) {
    threads_[running] = new std::thread([this, running] {
      // Noted before the first handler runs, so that a handler can always tell that it runs
      // on the pool (see retire), even before grow has stored this thread.
      ids_[running].store(std::this_thread::get_id(), std::memory_order_release);
      service_.run();
    });
    threads_count_.store(running + 1, std::memory_order_release);
  }
}

bool io_pool_t::runs_on_this_thread() const {
  const std::thread::id self = std::this_thread::get_id();
  for (const std::atomic<std::thread::id>& id : ids_) {
    if (id.load(std::memory_order_acquire) == self) return true;
  }
  return false;
}

void io_pool_t::stop() {
  {
    std::lock_guard<std::mutex> hold(threads_lock_);
    if (stopped_) return;
    stopped_ = true;  // no thread is added from now on
  }
  while (_atomic_add(&users_, 0) != 0) rk_sleep(1);
  guard_.reset();
  service_.stop();
  std::thread* threads[kMaxThreads] = {nullptr, nullptr};
  {
    std::lock_guard<std::mutex> hold(threads_lock_);
    for (std::int32_t i = 0; i < kMaxThreads; ++i) threads[i] = std::exchange(threads_[i], nullptr);
    threads_count_.store(0, std::memory_order_release);
  }
  for (std::thread* thread : threads) {
    if (thread && thread->joinable()) thread->join();
    delete thread;
  }
}

namespace {

// The helper threads of retire. They are joined, not detached: a thread that is still ending
// (its last steps run in the system's thread exit) while the process ends could leave the
// process unable to end. Those done with their work are joined at the next retire, the rest
// by wait_for_retirements; the list is never destroyed, so no thread in it is ever dropped
// unjoined by the statics going away.
struct retirement_t {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};
std::mutex& retirements_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<retirement_t>& retirements() {
  static auto* list = new std::vector<retirement_t>();
  return *list;
}

// Joins the helpers done with their work (their thread only has to end) and keeps the others.
void join_done_retirements(std::vector<retirement_t>& list) {
  std::vector<retirement_t> running;
  for (retirement_t& r : list) {
    if (r.done->load(std::memory_order_acquire)) {
      r.thread.join();
    } else {
      running.push_back(std::move(r));
    }
  }
  list = std::move(running);
}

}  // namespace

void retire(std::shared_ptr<io_pool_t> pool) {
  if (!pool) return;
  if (pool->runs_on_this_thread()) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> hold(retirements_lock());
    join_done_retirements(retirements());
    retirements().push_back({std::thread([pool = std::move(pool), done]() mutable {
                               pool->stop();
                               pool.reset();
                               done->store(true, std::memory_order_release);
                             }),
                             done});
    return;
  }
  pool->stop();
}

bool wait_for_retirements(std::int32_t limit_ms) {
  for (std::int32_t waited = 0;; ++waited) {
    {
      std::lock_guard<std::mutex> hold(retirements_lock());
      join_done_retirements(retirements());
      if (retirements().empty()) return true;
    }
    if (waited >= limit_ms) return false;
    rk_sleep(1);
  }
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
  // A program ends its posted work with this before it exits: a pool a handler let go may
  // still be stopping on a helper thread, which must not run on while the process ends (it
  // frees memory and joins threads while the program's statics go).
  wait_for_retirements(kRetirementLimitMs);
  std::lock_guard<std::mutex> hold(shared_pool_lock());
  io_pool_t* pool = shared.load(std::memory_order_acquire);
  if (!pool) return;
  shared.store(nullptr, std::memory_order_release);
  // From a handler on the pool itself the stop is left to another thread (see retire).
  retire(std::shared_ptr<io_pool_t>(pool));
}

}  // namespace nexa
