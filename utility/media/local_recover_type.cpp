// "uid.impl.utility.local_recover": one self slot, recover.
#include "utility/component_type.h"
#include "utility/component_types.h"
#include "utility/media/local_recover.h"

namespace utility {
namespace {

nexa::type_tables_t<1> tables;

}  // namespace

void register_local_recover_type() {
  nexa::register_type<local_recover_t>(tables, "uid.impl.utility.local_recover",
                                       {nexa::as_slot(&local_recover_t::recover)});
}

}  // namespace utility
