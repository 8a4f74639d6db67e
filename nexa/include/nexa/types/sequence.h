#pragma once
// "uid.intf.nexa.container.sequence": an ordered list of object references (bio_i), optionally
// of one type only, optionally owning (releasing) its elements.
#include <cstdint>

#include "nexa/bio.h"
#include "nexa/object_holder.h"

#define NEXA_SEQUENCE_UID "uid.intf.nexa.container.sequence"

namespace nexa {

namespace sequence_type {
inline constexpr const char* uid = NEXA_SEQUENCE_UID;
inline constexpr std::size_t self_slots = 5;
// The head table of the one allowed element type, or null for any.
inline constexpr slot_id_t<0, vtbl_m*(void*)> element_type{};
// Drops every element (releasing each when owning), then sets the element type (when a table
// is given) and the owning flag.
inline constexpr slot_id_t<1, void(void*, vtbl_m*, std::uint8_t)> reset{};
inline constexpr slot_id_t<2, std::int32_t(void*)> size{};
// The reference at index (the null pair past the end), as one 64-bit value on 32-bit Windows.
inline constexpr slot_id_t<3, bio_i_word_t(void*, std::int32_t)> at{};
// Appends (table, object) when the table is of the element type; never retains.
inline constexpr slot_id_t<4, void(void*, vtbl_m*, void*)> append{};
inline type_binding_t binding{NEXA_SEQUENCE_UID};
}  // namespace sequence_type

class sequence_holder_t
    : public object_holder_t<sequence_type::binding, sequence_type::self_slots> {
  using base_t = object_holder_t<sequence_type::binding, sequence_type::self_slots>;

 public:
  using base_t::base_t;
  sequence_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static sequence_holder_t create() { return base_t::create(); }

  vtbl_m* element_type() const { return call(sequence_type::element_type); }
  void reset_elements(vtbl_m* type, bool owning) const {
    call(sequence_type::reset, type, static_cast<std::uint8_t>(owning ? 1 : 0));
  }
  std::int32_t size() const { return call(sequence_type::size); }
  bio_i at(std::int32_t index) const { return from_word(call(sequence_type::at, index)); }
  void append(vtbl_m* table, void* object) const { call(sequence_type::append, table, object); }
};

}  // namespace nexa
