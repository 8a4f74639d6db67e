// Loaded from the list file of the module tests. When the plug-in's start-up makes the
// process's first library load request, nexa reads that list in the middle of the start-up,
// so this library sees which of the plug-in's types were registered before that point. It
// keeps the answer as a bit mask (bit k for the k-th type) behind self slot 0 of its own type.
#include <cstdint>
#include <iterator>

#include <nexa/type_tables.h>

#include "tests/utility/utility_uids.h"

namespace {

class probe_object_t : public nexa::bio_base_t<probe_object_t> {};

std::uint32_t seen_at_load = 0;

std::uint32_t registered_before_me() { return seen_at_load; }

nexa::type_tables_t<1> tables;

int probe() {
  for (std::size_t k = 0; k < std::size(utilitytest::kComponentTypes); ++k) {
    if (_bio_query_type_(utilitytest::kComponentTypes[k].uid)) seen_at_load |= 1u << k;
  }
  nexa::register_type<probe_object_t>(tables, utilitytest::kStartUpProbeUid,
                                      {nexa::as_slot(&registered_before_me)});
  return 0;
}

[[maybe_unused]] const int probed = probe();

}  // namespace
