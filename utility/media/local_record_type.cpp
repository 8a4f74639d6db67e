// "uid.impl.utility.local_record": registered with its 5 self slots; its operations are not built yet, so each one
// answers "object not ready" (0x20B00001).
#include "utility/component_type.h"
#include "utility/component_types.h"

namespace utility {
namespace {

nexa::type_tables_t<5> tables;

}  // namespace

void register_local_record_type() {
  nexa::register_type<not_ready_object_t>(tables, "uid.impl.utility.local_record", not_ready_slots<5>());
}

}  // namespace utility
