// "uid.impl.utility.domain_name_service": every object of the type works on the process's one
// name table (domain_name_service_impl).
#include <cstdint>
#include <utility>

#include <nexa/bio_base.h>
#include <nexa/no_throw.h>
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/name_service.h"
#include "utility/network/domain_name_service_impl.h"

namespace utility {
namespace {

// Each object holds only a pointer to the process's shared table, so opening or stopping through
// one object does so for all.
class domain_name_service_t : public nexa::bio_base_t<domain_name_service_t> {
 public:
  domain_name_service_t() : impl_(&domain_name_service_impl::shared()) {}
  domain_name_service_impl& impl() { return *impl_; }

 private:
  domain_name_service_impl* impl_;
};

// The object must be a domain_name_service_t made by the registered type.
domain_name_service_impl& impl_of(void* object) {
  return static_cast<domain_name_service_t*>(object)->impl();
}

// No exception leaves a slot; the operations report nothing, so a failure is dropped.
template <class F>
void guarded(F&& body) noexcept {
  nexa::no_throw(std::forward<F>(body));
}

// The integer argument is ignored.
void open(void* object, std::int32_t, const char* path) {
  guarded([&] { impl_of(object).open(path); });
}

void request(void* object, const char* name) {
  guarded([&] { impl_of(object).request(name); });
}

void lookup(void* object, const char* name, char* buffer) {
  guarded([&] { impl_of(object).lookup(name, buffer); });
}

void stop(void* object) {
  guarded([&] { impl_of(object).stop(); });
}

// The slot tables are filled by register_domain_name_service_type.
nexa::type_tables_t<name_service::slot_count> tables;

}  // namespace

void register_domain_name_service_type() {
  namespace n = name_service;
  // This binds the type's uid to the four slot functions, so every call from a client goes through
  // guarded.
  nexa::register_type<domain_name_service_t>(tables, n::uid, n::open.fill(&open),
                                              n::request.fill(&request), n::lookup.fill(&lookup),
                                              n::stop.fill(&stop));
}

}  // namespace utility
