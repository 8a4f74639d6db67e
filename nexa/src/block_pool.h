#pragma once
// Recycled small blocks for the records that a post makes on one thread and a pool thread frees
// on another: callback records, and the operations Asio queues for posted calls. The heap is
// slow at exactly that pattern (a thread that only takes blocks never finds one in its own
// cache, and one that only returns them fills it at once), so here each thread keeps a short
// list of free blocks and whole batches pass between threads through one shared depot: a block
// changes threads under a lock once per batch instead of through the heap once per post.
//
// Every block comes from std::malloc and has its alignment; a larger request is passed to
// std::malloc and std::free directly. The pool holds a bounded number of free blocks (a few
// batches per thread and a fixed number in the depot) and returns any more to the heap; a
// thread's list goes back to the heap when the thread ends. Address-sanitised builds keep no
// pool: there every request goes to the heap and back.
#include <cstddef>
#include <new>

namespace nexa::block_pool {

// Large enough for a callback record and for the operation Asio makes around a posted callback.
inline constexpr std::size_t block_size = 16 * sizeof(void*);
// What std::malloc guarantees on every platform we build for.
inline constexpr std::size_t block_alignment = 2 * alignof(void*);
// Blocks pass between a thread and the depot in batches of this many.
inline constexpr std::size_t batch_blocks = 32;
// A thread's list hands a batch to the depot when it reaches this many blocks.
inline constexpr std::size_t thread_limit = 2 * batch_blocks;
// The depot keeps at most this many blocks; a batch beyond it goes back to the heap.
inline constexpr std::size_t depot_limit = 256 * batch_blocks;

// size bytes with block_alignment, or null when the heap is exhausted.
void* allocate(std::size_t size) noexcept;
// A block from allocate, given the same size.
void deallocate(void* block, std::size_t size) noexcept;

// For tests: how many free blocks the calling thread's list and the depot hold now.
std::size_t cached_on_this_thread() noexcept;
std::size_t cached_in_depot() noexcept;

}  // namespace nexa::block_pool

namespace nexa {

// An allocator over the pool, for Asio's handler operations (a handler that names it as its
// allocator_type has its operation made and freed here).
template <class T>
struct pooled_allocator_t {
  using value_type = T;

  pooled_allocator_t() noexcept = default;
  template <class U>
  pooled_allocator_t(const pooled_allocator_t<U>&) noexcept {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= block_pool::block_alignment, "over-aligned for the pool");
    if (void* block = block_pool::allocate(count * sizeof(T))) return static_cast<T*>(block);
    throw std::bad_alloc();
  }
  void deallocate(T* block, std::size_t count) noexcept {
    block_pool::deallocate(block, count * sizeof(T));
  }

  template <class U>
  bool operator==(const pooled_allocator_t<U>&) const noexcept {
    return true;
  }
};

}  // namespace nexa
