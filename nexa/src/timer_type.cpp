// "uid.impl.nexa.timer": a one-shot timer on the shared pool whose expiry invokes a callback.
#include <array>
#include <chrono>
#include <optional>

#include "nexa/callback_holder.h"
#include "nexa/src/io_pool.h"
#include "nexa/strand.h"
#include "nexa/type_tables.h"
#include "nexa/types/timer.h"

namespace {

class timer_object_t : public nexa::bio_base_t<timer_object_t> {
 public:
  timer_object_t() : timer_object_t(nexa::shared_pool()) {}
  virtual ~timer_object_t() {
    // Destroying the Asio timer aborts a pending wait; its handler releases the callback. It
    // goes before the pool hears that its user left: a stop_service waiting for the last user
    // destroys the service as soon as the count reaches 0.
    timer_.reset();
    pool_->remove_user();
  }

  void wait(std::int32_t ms, callback_m* callback) {
    auto held = nexa::callback_t<void()>::retained(callback);
    // Setting the expiry aborts a wait that is still pending.
    timer_->expires_after(std::chrono::milliseconds(ms));
    timer_->async_wait([held = std::move(held)](const boost::system::error_code& error) {
      if (error == boost::asio::error::operation_aborted) return;
      callback_invoke(held.get());
    });
  }

  std::size_t cancel() { return timer_->cancel(); }

 private:
  // The timer counts as a user of the shared pool, so stopping the pool waits for it rather
  // than pulling the service from under it.
  explicit timer_object_t(nexa::io_pool_t& pool) : pool_(&pool) {
    timer_.emplace(pool.service());
    pool_->add_user();
  }

  std::optional<boost::asio::steady_timer> timer_;
  nexa::io_pool_t* pool_;
};

void wait(void* timer, std::int32_t ms, callback_m* callback) {
  static_cast<timer_object_t*>(timer)->wait(ms, callback);
}

std::intptr_t cancel(void* timer) {
  return static_cast<std::intptr_t>(static_cast<timer_object_t*>(timer)->cancel());
}

nexa::type_tables_t<nexa::timer_type::self_slots> tables;

const bool registered = [] {
  nexa::register_type<timer_object_t>(
      tables, NEXA_TIMER_UID,
      {nexa::timer_type::wait.fill(&wait), nexa::timer_type::cancel.fill(&cancel)});
  return true;
}();

}  // namespace
