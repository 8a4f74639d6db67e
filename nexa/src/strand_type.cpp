// "uid.impl.nexa.strand": strand objects on the shared pool.
#include <array>
#include <memory>

#include "nexa/callback_holder.h"
#include "nexa/src/io_pool.h"
#include "nexa/src/posted_callback.h"
#include "nexa/strand.h"
#include "nexa/type_tables.h"

namespace {

class strand_object_t : public nexa::bio_base_t<strand_object_t> {
 public:
  strand_object_t() : strand_object_t(nexa::shared_pool()) {}
  // The Asio strand goes before the pool hears that its user left: a stop_service waiting for
  // the last user destroys the service as soon as the count reaches 0.
  ~strand_object_t() {
    std::destroy_at(&poster_);
    std::destroy_at(&strand);
    pool_->remove_user();
  }

  void post(callback_m* callback) const { nexa::post_callback(poster_, callback); }

  // Follows the reference count directly (strand_raw_refer hands out its address), so its
  // lifetime is managed by hand rather than by member order.
  union {
    nexa::asio_strand_t strand;
  };

 private:
  explicit strand_object_t(nexa::io_pool_t& pool) : pool_(&pool) {
    ::new (&strand) nexa::asio_strand_t(boost::asio::make_strand(pool.service()));
    ::new (&poster_) nexa::strand_poster_t(nexa::make_poster(strand));
    pool_->add_user();
  }
  nexa::io_pool_t* pool_;
  // The same Asio strand, as posts use it; goes with the strand, before the pool hears.
  union {
    nexa::strand_poster_t poster_;
  };
};

void post(void* strand, callback_m* callback) {
  if (!strand || !callback) return;
  static_cast<const strand_object_t*>(strand)->post(callback);
}

void set_threads_count(std::int32_t count) { nexa::grow_shared_pool(count); }

void stop_service() { nexa::destroy_shared_pool(); }

nexa::type_tables_t<nexa::strand_type::self_slots> tables;

const bool registered = [] {
  nexa::register_type<strand_object_t>(
      tables, NEXA_STRAND_UID,
      {nexa::strand_type::post.fill(&post),
       nexa::strand_type::set_threads_count.fill(&set_threads_count),
       nexa::strand_type::stop_service.fill(&stop_service)});
  return true;
}();

}  // namespace

boost::asio::io_context* strand_to_asio_service() { return &nexa::shared_pool().service(); }

nexa::asio_strand_t* strand_raw_refer(void* strand) {
  return strand ? &static_cast<strand_object_t*>(strand)->strand : nullptr;
}

bool strand_running_in_this_thread(void* strand) {
  return strand && static_cast<strand_object_t*>(strand)->strand.running_in_this_thread();
}
