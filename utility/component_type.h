#pragma once
// What every component type file of the plug-in shares: the registration of its tables and,
// for operations that are not built yet, a slot that answers "object not ready".
#include <array>
#include <cstddef>
#include <cstdint>

#include <nexa/bio_base.h>
#include <nexa/type_tables.h>

#include "utility/components.h"

namespace utility {

// Stands in for an operation that is not built yet, whatever its arguments: the component
// answers status::not_ready and touches nothing.
std::int32_t not_ready_slot();

template <std::size_t N>
std::array<nexa::slot_f, N> not_ready_slots() {
  std::array<nexa::slot_f, N> slots{};
  slots.fill(nexa::as_slot(&not_ready_slot));
  return slots;
}

// The object of a type whose operations are not built yet: a reference count and nothing else.
class not_ready_object_t : public nexa::bio_base_t<not_ready_object_t> {};

}  // namespace utility
