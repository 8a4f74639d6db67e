// "uid.impl.utility.domain_name_service": every object of the type works on the process's one
// name table (domain_name_service_impl).
#include <cstdint>

#include <nexa/bio_base.h>
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/network/domain_name_service_impl.h"

namespace utility {
namespace {

class domain_name_service_t : public nexa::bio_base_t<domain_name_service_t> {
 public:
  domain_name_service_t() : impl_(&domain_name_service_impl::shared()) {}
  domain_name_service_impl& impl() { return *impl_; }

 private:
  domain_name_service_impl* impl_;
};

domain_name_service_impl& impl_of(void* object) {
  return static_cast<domain_name_service_t*>(object)->impl();
}

// No exception leaves a slot; the operations report nothing, so a failure is dropped.
template <class F>
void guarded(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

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

nexa::type_tables_t<4> tables;

}  // namespace

void register_domain_name_service_type() {
  using nexa::as_slot;
  nexa::register_type<domain_name_service_t>(
      tables, "uid.impl.utility.domain_name_service",
      {as_slot(&open), as_slot(&request), as_slot(&lookup), as_slot(&stop)});
}

}  // namespace utility
