// "uid.impl.utility.domain_name_service": registered with its 4 self slots; its operations are not built yet, so each one
// answers "object not ready" (0x20B00001).
#include "utility/component_type.h"
#include "utility/component_types.h"

namespace utility {
namespace {

nexa::type_tables_t<4> tables;

}  // namespace

void register_domain_name_service_type() {
  nexa::register_type<not_ready_object_t>(tables, "uid.impl.utility.domain_name_service", not_ready_slots<4>());
}

}  // namespace utility
