/*
 * Forwards posts and the thread count to an asio_strand_extern_t it creates, and on destruction
 * stops that strand's service before releasing it.
 */
#include "nexa/callback_holder.h"
#include "nexa/strand.h"

asio_strand_alarm_t::asio_strand_alarm_t() : inner_(asio_strand_extern_t::create()) {}

asio_strand_alarm_t::~asio_strand_alarm_t() {
  inner_->stop_service();
  inner_->release();
}

void asio_strand_alarm_t::post(callback_m* callback) {
  if (!callback) return;
  const auto held = nexa::callback_t<void()>::retained(callback);
  inner_->post(held.get());
}

void asio_strand_alarm_t::set_threads_count(std::int32_t count) {
  inner_->set_threads_count(count);
}
