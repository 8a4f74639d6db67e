#pragma once
// Strands on I/O pools: the shared pool behind "uid.impl.nexa.strand", and strands with a
// private pool for code that links nexa directly.
#include <cstdint>

#include "nexa/asio.h"
#include "nexa/bio_base.h"
#include "nexa/callback.h"
#include "nexa/export.h"
#include "nexa/types/strand.h"

extern "C" {
// The shared pool's service; the pool is created and given a worker thread when needed.
NEXA_API boost::asio::io_context* strand_to_asio_service();
// The Asio strand inside a "uid.impl.nexa.strand" object.
NEXA_API nexa::asio_strand_t* strand_raw_refer(void* strand);
}

// A strand on a private pool that starts without worker threads: posted work waits until
// set_threads_count adds some. The destructor stops and joins the pool unless stop_service
// already did, so no worker outlives its owner.
class NEXA_API asio_strand_extern_t : public nexa::bio_base_t<asio_strand_extern_t> {
 public:
  asio_strand_extern_t();
  ~asio_strand_extern_t();
  // Two owners of one private pool would both stop and free it.
  asio_strand_extern_t(const asio_strand_extern_t&) = delete;
  asio_strand_extern_t& operator=(const asio_strand_extern_t&) = delete;

  // Retains the callback; it runs on the strand by the invoke rule and is then released.
  void post(callback_m* callback);
  // Grows the pool to min(count, 2) worker threads; never shrinks it.
  void set_threads_count(std::int32_t count);
  // Waits until no other user is left, stops the pool and joins its threads. Later calls
  // return at once. Called on one of the pool's own threads (also through the destructor, by a
  // handler that drops the last reference) it returns at once and another thread does this
  // once the handler has returned.
  void stop_service();

  nexa::asio_strand_t* raw();

 private:
  struct impl_t;
  impl_t* impl_;
};

// Ties a private pool's life to its own: destroying it stops and joins the pool's threads.
class NEXA_API asio_strand_alarm_t : public nexa::bio_base_t<asio_strand_alarm_t> {
 public:
  asio_strand_alarm_t();
  ~asio_strand_alarm_t();
  asio_strand_alarm_t(const asio_strand_alarm_t&) = delete;
  asio_strand_alarm_t& operator=(const asio_strand_alarm_t&) = delete;

  // Holds the callback during the call and hands it to the inner strand.
  void post(callback_m* callback);
  void set_threads_count(std::int32_t count);

 private:
  asio_strand_extern_t* inner_;
};
