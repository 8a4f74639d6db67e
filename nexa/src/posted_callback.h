#pragma once
// What a strand post queues: one reference to the callback, run by the invoke rule and then
// dropped. Asio makes the operation around it with the block pool's allocator, so a post takes
// nothing from the heap (the pool's blocks return to the posting thread in batches).
#include <utility>

#include "nexa/asio.h"
#include "nexa/callback_holder.h"
#include "nexa/src/block_pool.h"

namespace nexa {

class posted_callback_t {
 public:
  using allocator_type = pooled_allocator_t<void>;

  explicit posted_callback_t(callback_t<void()> held) noexcept : held_(std::move(held)) {}

  allocator_type get_allocator() const noexcept { return {}; }
  void operator()() const { callback_invoke(held_.get()); }

 private:
  callback_t<void()> held_;
};

// A strand's executor as a post uses it: never running the call inside the caller, and making
// its operations with the pool's allocator. boost::asio::post derives such an executor from
// the strand anew on every call, and each copy counts a reference on the strand's shared state
// (interlocked, on a line the pool threads touch as well); made once per strand and kept, it
// posts without copying anything.
using strand_poster_t = decltype(boost::asio::prefer(
    boost::asio::require(std::declval<const asio_strand_t&>(),
                         boost::asio::execution::blocking.never),
    boost::asio::execution::relationship.fork,
    boost::asio::execution::allocator(pooled_allocator_t<void>())));

inline strand_poster_t make_poster(const asio_strand_t& strand) {
  return boost::asio::prefer(
      boost::asio::require(strand, boost::asio::execution::blocking.never),
      boost::asio::execution::relationship.fork,
      boost::asio::execution::allocator(pooled_allocator_t<void>()));
}

// Retains the callback and queues it on the strand.
inline void post_callback(const strand_poster_t& poster, callback_m* callback) {
  poster.execute(posted_callback_t(callback_t<void()>::retained(callback)));
}

}  // namespace nexa
