#include "nexa/src/block_pool.h"

#include <cstdlib>
#include <mutex>
#include <utility>

// Address-sanitised builds keep no pool: every block comes from the heap and goes back to it,
// so that the sanitiser sees each record's real life (a use after the last release is a use
// after free, and the leak checker sees what holds a block, not a free list in thread-local
// storage that some test programs leave out of its scan).
#if defined(__SANITIZE_ADDRESS__)
#define NEXA_POOL_PASSES_THROUGH
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEXA_POOL_PASSES_THROUGH
#endif
#endif

namespace nexa::block_pool {

#ifdef NEXA_POOL_PASSES_THROUGH

void* allocate(std::size_t size) noexcept { return std::malloc(size); }

void deallocate(void* block, std::size_t) noexcept { std::free(block); }

std::size_t cached_on_this_thread() noexcept { return 0; }

std::size_t cached_in_depot() noexcept { return 0; }

#else

namespace {

// A free block's link to the next free block lives in its last word, past the records the pool
// serves (a callback record's count, its first word, is what a use after release touches).
constexpr std::size_t kLinkOffset = block_size - sizeof(void*);
static_assert(kLinkOffset % alignof(void*) == 0);

void** link_of(void* block) {
  return reinterpret_cast<void**>(static_cast<char*>(block) + kLinkOffset);
}

void* next_of(void* block) { return *link_of(block); }

void set_next(void* block, void* next) { *link_of(block) = next; }

void free_chain(void* block) {
  while (block) {
    void* next = next_of(block);
    std::free(block);
    block = next;
  }
}

struct depot_t {
  std::mutex lock;
  void* batches[depot_limit / batch_blocks] = {};  // each a chain of batch_blocks blocks
  std::size_t count = 0;
};

depot_t& depot() {
  // Never destroyed: threads may still return blocks while the process ends.
  static depot_t* const instance = new depot_t;
  return *instance;
}

// Trivially destructible, so it can still be read while the thread's other thread-local objects
// are destroyed (their destructors may release callbacks).
struct thread_list_t {
  void* head = nullptr;
  std::size_t count = 0;
  bool watched = false;  // the thread's end will return the list to the heap
  bool ended = false;    // the thread is ending: blocks come from and go to the heap directly
};

thread_local thread_list_t list;

struct thread_end_t {
  void watch() { list.watched = true; }
  ~thread_end_t() {
    list.ended = true;
    free_chain(std::exchange(list.head, nullptr));
    list.count = 0;
  }
};

thread_local thread_end_t thread_end;

void watch(thread_list_t& own) {
  // The first use of thread_end in a thread arranges for its destructor to run at the thread's end.
  if (!own.watched) thread_end.watch();
}

bool refill(thread_list_t& own) {
  depot_t& shared = depot();
  void* batch = nullptr;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.count == 0) return false;
    batch = std::exchange(shared.batches[--shared.count], nullptr);
  }
  watch(own);
  own.head = batch;
  own.count = batch_blocks;
  return true;
}

void hand_over_batch(thread_list_t& own) {
  void* batch = own.head;
  void* last = batch;
  for (std::size_t i = 1; i < batch_blocks; ++i) last = next_of(last);
  own.head = next_of(last);
  own.count -= batch_blocks;
  set_next(last, nullptr);
  depot_t& shared = depot();
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.count < depot_limit / batch_blocks) {
      shared.batches[shared.count++] = batch;
      return;
    }
  }
  free_chain(batch);
}

}  // namespace

void* allocate(std::size_t size) noexcept {
  if (size > block_size) return std::malloc(size);
  thread_list_t& own = list;
  if (!own.head && (own.ended || !refill(own))) return std::malloc(block_size);
  void* block = own.head;
  own.head = next_of(block);
  --own.count;
  return block;
}

void deallocate(void* block, std::size_t size) noexcept {
  if (!block) return;
  thread_list_t& own = list;
  if (size > block_size || own.ended) {
    std::free(block);
    return;
  }
  watch(own);
  set_next(block, own.head);
  own.head = block;
  if (++own.count >= thread_limit) hand_over_batch(own);
}

std::size_t cached_on_this_thread() noexcept { return list.count; }

std::size_t cached_in_depot() noexcept {
  depot_t& shared = depot();
  std::lock_guard<std::mutex> hold(shared.lock);
  return shared.count * batch_blocks;
}

#endif

}  // namespace nexa::block_pool
