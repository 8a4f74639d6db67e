// "uid.impl.utility.push_service": the client's handle on a push session. The session lives on
// while its socket completions and timer expiries are pending; the handle's last release closes
// it, so a client that releases without close leaves nothing running.
#include <cstdint>
#include <utility>

#include <nexa/bio_base.h>
#include <nexa/no_throw.h>
#include <nexa/ref.h>
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/network/push_session.h"
#include "utility/push_service.h"

namespace utility {
namespace {

class push_service_t : public nexa::bio_base_t<push_service_t> {
 public:
  push_service_t() : session_(nexa::ref_t<push_session_t>::adopt(push_session_t::create())) {}
  ~push_service_t() { session_->close(); }
  push_service_t(const push_service_t&) = delete;
  push_service_t& operator=(const push_service_t&) = delete;

  push_session_t& session() { return *session_; }

 private:
  nexa::ref_t<push_session_t> session_;
};

push_session_t& session_of(void* object) { return static_cast<push_service_t*>(object)->session(); }

// No exception leaves a slot: an allocation failure inside one answers "object not ready".
template <class F>
std::int32_t guarded(F&& body) noexcept {
  return nexa::no_throw(status::not_ready, std::forward<F>(body));
}

std::int32_t init(void* object, const char* host, std::uint32_t port, const char* sn) {
  return guarded([&] { return session_of(object).init(host, port, sn); });
}

std::int32_t start(void* object) {
  return guarded([&] { return session_of(object).start(); });
}

std::int32_t stop(void* object) {
  return guarded([&] { return session_of(object).stop(); });
}

std::int32_t set_callback(void* object, callback_m* callback) {
  return guarded([&] {
    session_of(object).set_callback(callback);
    return status::ok;
  });
}

std::int32_t close(void* object) {
  return guarded([&] { return session_of(object).close(); });
}

nexa::type_tables_t<push_service::slot_count> tables;

}  // namespace

void register_push_service_type() {
  namespace p = push_service;
  nexa::register_type<push_service_t>(tables, p::uid, p::init.fill(&init), p::start.fill(&start),
                                       p::stop.fill(&stop), p::set_callback.fill(&set_callback),
                                       p::close.fill(&close));
}

}  // namespace utility
