#include <memory>

#include "nexa/callback_holder.h"
#include "nexa/src/io_pool.h"
#include "nexa/strand.h"

struct asio_strand_extern_t::impl_t {
  impl_t()
      : pool(std::make_unique<nexa::io_pool_t>()),
        strand(boost::asio::make_strand(pool->service())) {
    pool->add_user();
  }
  std::unique_ptr<nexa::io_pool_t> pool;
  nexa::asio_strand_t strand;
  bool own_use = true;  // this strand's own use of the pool, until stop_service drops it
};

asio_strand_extern_t::asio_strand_extern_t() : impl_(new impl_t()) {}

asio_strand_extern_t::~asio_strand_extern_t() {
  stop_service();
  delete impl_;
}

void asio_strand_extern_t::post(callback_m* callback) {
  if (!callback) return;
  auto held = nexa::callback_t<void()>::retained(callback);
  boost::asio::post(impl_->strand, [held = std::move(held)]() { callback_invoke(held.get()); });
}

void asio_strand_extern_t::set_threads_count(std::int32_t count) {
  if (impl_->pool) impl_->pool->grow(count);
}

void asio_strand_extern_t::stop_service() {
  if (!impl_->pool) return;
  if (impl_->own_use) {
    impl_->own_use = false;
    impl_->pool->remove_user();
  }
  impl_->pool->stop();
}

nexa::asio_strand_t* asio_strand_extern_t::raw() { return &impl_->strand; }
