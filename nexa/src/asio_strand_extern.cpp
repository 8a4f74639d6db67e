#include <memory>

#include "nexa/callback_holder.h"
#include "nexa/src/io_pool.h"
#include "nexa/src/posted_callback.h"
#include "nexa/strand.h"

struct asio_strand_extern_t::impl_t {
  impl_t()
      : pool(std::make_shared<nexa::io_pool_t>()),
        strand(boost::asio::make_strand(pool->service())),
        poster(nexa::make_poster(strand)) {
    pool->add_user();
  }
  // Declared first, so destroyed last: the strand needs the service until it is gone. Shared
  // with the helper thread that stops the pool when the last reference goes on a pool thread.
  std::shared_ptr<nexa::io_pool_t> pool;
  nexa::asio_strand_t strand;
  nexa::strand_poster_t poster;  // the same strand, as posts use it
  bool stopped = false;  // stop_service has run (this strand's own use is gone)
};

asio_strand_extern_t::asio_strand_extern_t() : impl_(new impl_t()) {}

asio_strand_extern_t::~asio_strand_extern_t() {
  stop_service();
  delete impl_;
}

void asio_strand_extern_t::post(callback_m* callback) {
  if (!callback) return;
  nexa::post_callback(impl_->poster, callback);
}

void asio_strand_extern_t::set_threads_count(std::int32_t count) {
  if (!impl_->stopped) impl_->pool->grow(count);
}

// Released from a handler on the strand itself (ordinary in callback code), the pool cannot
// join the thread this runs on; retire hands the stopping and joining to another thread.
void asio_strand_extern_t::stop_service() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->pool->remove_user();
  nexa::retire(impl_->pool);
}

nexa::asio_strand_t* asio_strand_extern_t::raw() { return &impl_->strand; }
