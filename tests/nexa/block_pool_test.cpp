// The block pool behind callback records and posts: blocks freed on one thread return to the
// thread that takes them, what it keeps stays bounded, and no block is handed out twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nexa/callback.h>

#include "nexa/src/block_pool.h"

namespace {

namespace pool = nexa::block_pool;

// The address-sanitised build keeps no pool (every block goes to the heap and back), so what
// the pool keeps is checked in the other builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#define SKIP_WITHOUT_POOL() \
  if (!kPooled) GTEST_SKIP() << "the address-sanitised build passes blocks to the heap"

std::vector<void*> take(std::size_t count) {
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    void* block = pool::allocate(pool::block_size);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % pool::block_alignment, 0u);
    blocks.push_back(block);
  }
  return blocks;
}

// The pattern of posts: one thread only takes blocks, another only frees them.
TEST(NexaBlockPool, BlocksFreedOnAnotherThreadReturnToTheTakingThread) {
  SKIP_WITHOUT_POOL();
  constexpr std::size_t kCount = 8 * pool::batch_blocks;
  const std::vector<void*> first = take(kCount);
  std::thread([&] {
    for (void* block : first) pool::deallocate(block, pool::block_size);
    // The freeing thread keeps less than a hand-over's worth; the rest went to the depot.
    EXPECT_LT(pool::cached_on_this_thread(), pool::thread_limit);
  }).join();
  EXPECT_GE(pool::cached_in_depot(), kCount - pool::thread_limit);

  // This thread's own list may still hold blocks from earlier work; after those, every block
  // comes from the batches the other thread handed over.
  const std::vector<void*> second = take(kCount - pool::thread_limit);
  const std::set<void*> freed(first.begin(), first.end());
  std::size_t recycled = 0;
  for (void* block : second) recycled += freed.count(block);
  EXPECT_GE(recycled, second.size() - pool::thread_limit);
  for (void* block : second) pool::deallocate(block, pool::block_size);
}

TEST(NexaBlockPool, WhatThePoolKeepsIsBounded) {
  constexpr std::size_t kCount = pool::depot_limit + 4 * pool::thread_limit;
  std::vector<void*> blocks = take(kCount);
  std::thread([&] {
    for (void* block : blocks) pool::deallocate(block, pool::block_size);
    EXPECT_LT(pool::cached_on_this_thread(), pool::thread_limit);
  }).join();
  EXPECT_LE(pool::cached_in_depot(), pool::depot_limit);
  // Drain the depot again for the tests after this one.
  std::vector<void*> drained = take(pool::depot_limit);
  for (void* block : drained) std::free(block);  // pool blocks are heap blocks of block_size
}

TEST(NexaBlockPool, LargerRequestsBypassThePool) {
  const std::size_t before = pool::cached_on_this_thread();
  void* large = pool::allocate(pool::block_size + 1);
  ASSERT_NE(large, nullptr);
  std::memset(large, 0xab, pool::block_size + 1);
  pool::deallocate(large, pool::block_size + 1);
  EXPECT_EQ(pool::cached_on_this_thread(), before);
  pool::deallocate(nullptr, pool::block_size);
}

// A thread that ends returns its list to the heap (the leak checker of the address-sanitised
// build would report blocks left in the list of a thread that is gone).
TEST(NexaBlockPool, AThreadThatEndsKeepsNothing) {
  SKIP_WITHOUT_POOL();
  std::thread([] {
    std::vector<void*> blocks = take(pool::batch_blocks / 2);
    for (void* block : blocks) pool::deallocate(block, pool::block_size);
    EXPECT_EQ(pool::cached_on_this_thread(), pool::batch_blocks / 2);
  }).join();
}

// Blocks travel from a taking thread to a freeing thread and back through the depot; each
// carries a pattern written by its taker and checked by its freer, so a block handed out twice
// while in use shows up as a damaged pattern (and as a race in the thread-sanitised build).
TEST(NexaBlockPool, NoBlockIsHandedOutTwice) {
  constexpr std::uint32_t kBlocks = 100000;
  std::mutex lock;
  std::deque<void*> in_flight;
  bool done = false;
  std::uint32_t damaged = 0;

  std::thread freer([&] {
    for (;;) {
      void* block = nullptr;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (!in_flight.empty()) {
          block = in_flight.front();
          in_flight.pop_front();
        } else if (done) {
          return;
        }
      }
      if (!block) {
        std::this_thread::yield();
        continue;
      }
      auto* words = static_cast<std::uint32_t*>(block);
      for (std::size_t i = 1; i < pool::block_size / sizeof(std::uint32_t); ++i) {
        if (words[i] != words[0] + i) ++damaged;
      }
      pool::deallocate(block, pool::block_size);
    }
  });
  for (std::uint32_t n = 0; n < kBlocks; ++n) {
    auto* words = static_cast<std::uint32_t*>(pool::allocate(pool::block_size));
    ASSERT_NE(words, nullptr);
    for (std::size_t i = 0; i < pool::block_size / sizeof(std::uint32_t); ++i) {
      words[i] = n * 1000u + static_cast<std::uint32_t>(i);
    }
    std::lock_guard<std::mutex> hold(lock);
    in_flight.push_back(words);
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  freer.join();
  EXPECT_EQ(damaged, 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// A use of a callback after its last release is reported.
TEST(NexaBlockPoolDeathTest, UseOfAReleasedCallbackIsReported) {
  EXPECT_DEATH(
      {
        callback_m* callback = callback_create();
        callback_release(callback);
        callback_retain(callback);
      },
      "heap-use-after-free");
}
#endif

}  // namespace
