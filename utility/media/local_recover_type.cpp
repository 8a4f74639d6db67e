// "uid.impl.utility.local_recover": one self slot, recover.
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/media/local_recover.h"
#include "utility/recover.h"

namespace utility {
namespace {

// The slot table that register_local_recover_type fills, sized by the recover contract's slot
// count.
nexa::type_tables_t<recover::slot_count> tables;

}  // namespace

void register_local_recover_type() {
  // The static recover goes straight into the slot without a no_throw wrapper, since it neither
  // throws nor reads its object.
  nexa::register_type<local_recover_t>(tables, recover::uid,
                                       recover::recover.fill(&local_recover_t::recover));
}

}  // namespace utility
