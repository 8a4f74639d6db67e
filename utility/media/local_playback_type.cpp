// "uid.impl.utility.local_playback": registered with its 13 self slots; its operations are not built yet, so each one
// answers "object not ready" (0x20B00001).
#include "utility/component_type.h"
#include "utility/component_types.h"

namespace utility {
namespace {

nexa::type_tables_t<13> tables;

}  // namespace

void register_local_playback_type() {
  nexa::register_type<not_ready_object_t>(tables, "uid.impl.utility.local_playback", not_ready_slots<13>());
}

}  // namespace utility
