#include "nexa/src/block_pool.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define NEXA_POOL_POISONS_FREE_BLOCKS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEXA_POOL_POISONS_FREE_BLOCKS
#endif
#endif

#ifdef NEXA_POOL_POISONS_FREE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace nexa::block_pool {

namespace {

// A free block's link to the next free block lives in its last word, past the records the pool
// serves (a callback record's count, its first word, is what a use after release touches).
constexpr std::size_t kLinkOffset = block_size - sizeof(void*);
static_assert(kLinkOffset % alignof(void*) == 0);

void** link_of(void* block) {
  return reinterpret_cast<void**>(static_cast<char*>(block) + kLinkOffset);
}

// Address-sanitised builds mark all of a free block but its link unusable, so that a record
// used after its last release is still reported although its memory stays in the pool; the
// link stays readable so that the leak checker follows the chains the pool holds. A block in
// use is usable up to the size it was taken for.
void close(void* block) {
#ifdef NEXA_POOL_POISONS_FREE_BLOCKS
  ASAN_POISON_MEMORY_REGION(block, kLinkOffset);
  ASAN_UNPOISON_MEMORY_REGION(link_of(block), sizeof(void*));
#else
  static_cast<void>(block);
#endif
}

void open(void* block, std::size_t size) {
#ifdef NEXA_POOL_POISONS_FREE_BLOCKS
  ASAN_POISON_MEMORY_REGION(block, block_size);
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  static_cast<void>(block);
  static_cast<void>(size);
#endif
}

void* next_of(void* block) { return *link_of(block); }

void set_next(void* block, void* next) { *link_of(block) = next; }

void free_chain(void* block) {
  while (block) {
    void* next = next_of(block);
    open(block, block_size);  // the heap keeps its own marks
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
  open(block, size);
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
  open(block, block_size);
  set_next(block, own.head);
  close(block);
  own.head = block;
  if (++own.count >= thread_limit) hand_over_batch(own);
}

std::size_t cached_on_this_thread() noexcept { return list.count; }

std::size_t cached_in_depot() noexcept {
  depot_t& shared = depot();
  std::lock_guard<std::mutex> hold(shared.lock);
  return shared.count * batch_blocks;
}

}  // namespace nexa::block_pool
