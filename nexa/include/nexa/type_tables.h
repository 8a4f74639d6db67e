#pragma once
// A type's tables as one static record (self table, then the base-object table), their
// registration, and typed access to slots.
#include <array>
#include <cstddef>
#include <cstdint>

#include "nexa/bio.h"
#include "nexa/bio_base.h"

namespace nexa {

using slot_f = vtbl_slot_f;

template <std::size_t Slots>
struct vtbl_slots_t {
  vtbl_m table;
  slot_f slots[Slots];
};

template <std::size_t SelfSlots>
struct type_tables_t {
  vtbl_slots_t<SelfSlots> self;
  vtbl_slots_t<3> object;
};

inline slot_f* slots_of(const vtbl_m* table) {
  return reinterpret_cast<slot_f*>(
      const_cast<char*>(reinterpret_cast<const char*>(table)) + sizeof(vtbl_m));
}

// Slot k of a table, as a function of the operation's own signature.
template <class F>
F slot(const vtbl_m* table, std::size_t k) {
  return reinterpret_cast<F>(slots_of(table)[k]);
}

template <class F>
slot_f as_slot(F function) {
  return reinterpret_cast<slot_f>(function);
}

// The base-object table that directly follows a self table of self_slots slots.
inline vtbl_m* object_table_after(vtbl_m* self, std::size_t self_slots) {
  return reinterpret_cast<vtbl_m*>(slots_of(self) + self_slots);
}

// Fills the record and registers the type: the self table with the given slots, then the
// base-object table whose create, retain and release are those of bio_base_t<T>.
template <class T, std::size_t SelfSlots>
void register_type(type_tables_t<SelfSlots>& tables, const char* uid,
                   const std::array<slot_f, SelfSlots>& self_slots) {
  vtbl_m* self = &tables.self.table;
  *self = vtbl_m{_bio_hash_uid_(uid), nullptr, nullptr};
  for (std::size_t k = 0; k < SelfSlots; ++k) tables.self.slots[k] = self_slots[k];
  _bio_append_vtbl_(self, self);

  vtbl_m* object = &tables.object.table;
  *object = vtbl_m{_bio_hash_uid_(NEXA_OBJECT_UID), nullptr, nullptr};
  tables.object.slots[0] = as_slot(&bio_base_t<T>::x_create_slot);
  tables.object.slots[1] = as_slot(&bio_base_t<T>::x_retain_slot);
  tables.object.slots[2] = as_slot(&bio_base_t<T>::x_release_slot);
  _bio_append_vtbl_(self, object);

  _bio_register_type_(self);
}

// Slot signatures of the base-object interface.
using create_slot_f = void* (*)();
using count_slot_f = std::int32_t (*)(void*);

}  // namespace nexa
