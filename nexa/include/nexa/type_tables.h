#pragma once
// A type's tables as one static record (self table, then the base-object table), their
// registration, and typed access to slots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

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

// A function made a slot by a slot id: it carries the slot's number, so that a registration
// listing its slots one by one is checked for their order at compile time.
template <std::size_t K>
struct filled_slot_t {
  slot_f function;
  operator slot_f() const { return function; }  // NOLINT: a filled slot is a table entry
};

// A slot named once with its number and its signature, so that callers convert their
// arguments to the slot's own parameter types (a 0 given to a 64-bit parameter is widened
// instead of pushing 32 bits).
template <std::size_t K, class Signature>
struct slot_id_t;

template <std::size_t K, class R, class... P>
struct slot_id_t<K, R(P...)> {
  using function_t = R (*)(P...);
  static constexpr std::size_t index = K;

  static function_t of(const vtbl_m* table) { return slot<function_t>(table, K); }
  // For the table that fills the slot: the function must have exactly this signature.
  static filled_slot_t<K> fill(function_t function) { return {as_slot(function)}; }
};

// The base-object table that directly follows a self table of self_slots slots.
inline vtbl_m* object_table_after(vtbl_m* self, std::size_t self_slots) {
  return reinterpret_cast<vtbl_m*>(slots_of(self) + self_slots);
}

// Slot signatures of the base-object interface.
using create_slot_f = void* (*)();
using count_slot_f = std::int32_t (*)(void*);

namespace object_slots {
inline constexpr slot_id_t<0, void*()> create{};
inline constexpr slot_id_t<1, std::int32_t(void*)> retain{};
inline constexpr slot_id_t<2, std::int32_t(void*)> release{};
}  // namespace object_slots

// Fills the record and registers the type: the self table with the given slots, then the
// base-object table whose retain and release are those of bio_base_t<T> and whose create
// builds a Made (T itself, or a class derived from T with T's virtual destructor).
template <class T, class Made = T, std::size_t SelfSlots>
void register_type(type_tables_t<SelfSlots>& tables, const char* uid,
                   const std::array<slot_f, SelfSlots>& self_slots) {
  vtbl_m* self = &tables.self.table;
  *self = vtbl_m{_bio_hash_uid_(uid), nullptr, nullptr};
  for (std::size_t k = 0; k < SelfSlots; ++k) tables.self.slots[k] = self_slots[k];
  _bio_append_vtbl_(self, self);

  vtbl_m* object = &tables.object.table;
  *object = vtbl_m{_bio_hash_uid_(NEXA_OBJECT_UID), nullptr, nullptr};
  tables.object.slots[0] = as_slot(&bio_base_t<T>::template x_create_slot<Made>);
  tables.object.slots[1] = as_slot(&bio_base_t<T>::x_retain_slot);
  tables.object.slots[2] = as_slot(&bio_base_t<T>::x_release_slot);
  _bio_append_vtbl_(self, object);

  _bio_register_type_(self);
}

namespace tables_detail {
template <std::size_t... K, std::size_t... I>
constexpr bool in_slot_order(std::index_sequence<K...>, std::index_sequence<I...>) {
  return ((K == I) && ...);
}
}  // namespace tables_detail

// The same, with the self slots given as filled slot ids in table order: the compiler checks
// that every slot is there, each in its place, with the signature its slot id names.
template <class T, class Made = T, std::size_t SelfSlots, std::size_t... K>
void register_type(type_tables_t<SelfSlots>& tables, const char* uid,
                   filled_slot_t<K>... self_slots) {
  static_assert(sizeof...(K) == SelfSlots, "every self slot of the type is filled");
  static_assert(tables_detail::in_slot_order(std::index_sequence<K...>{},
                                             std::make_index_sequence<sizeof...(K)>{}),
                "the self slots are listed in the order of their numbers");
  register_type<T, Made, SelfSlots>(tables, uid, std::array<slot_f, SelfSlots>{self_slots...});
}

}  // namespace nexa
