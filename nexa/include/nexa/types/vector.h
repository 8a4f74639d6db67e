#pragma once
// "uid.impl.nexa.vector": a growable array of fixed-size byte elements, with an optional destroy
// callback that the erasing slots call with the element's address.
#include <cstdint>

#include "nexa/callback.h"
#include "nexa/object_holder.h"

#define NEXA_VECTOR_UID "uid.impl.nexa.vector"

namespace nexa {

namespace vector_type {
inline constexpr const char* uid = NEXA_VECTOR_UID;
inline constexpr std::size_t self_slots = 19;
// Set once, before the first element.
inline constexpr slot_id_t<0, void(void*, std::int32_t)> set_element_size{};
// Retains the new callback (or null) and releases the old one.
inline constexpr slot_id_t<1, void(void*, callback_m*)> set_destroy_callback{};
inline constexpr slot_id_t<2, void(void*, std::int32_t)> reserve{};
inline constexpr slot_id_t<3, std::int32_t(void*)> size{};
// Items are the addresses of element-size bytes.
inline constexpr slot_id_t<4, void(void*, const void*)> push_front{};
inline constexpr slot_id_t<5, void(void*, const void*)> push_back{};
inline constexpr slot_id_t<6, void(void*, std::int32_t, const void*)> insert{};
// Element addresses, or null when there is no such element.
inline constexpr slot_id_t<7, void*(void*)> front{};
inline constexpr slot_id_t<8, void*(void*)> back{};
inline constexpr slot_id_t<9, void*(void*, std::int32_t)> at{};
// Remove one element, copying it to out (or null) first; a missing one zero-fills out.
inline constexpr slot_id_t<10, void(void*, void*)> pop_front{};
inline constexpr slot_id_t<11, void(void*, void*)> pop_back{};
inline constexpr slot_id_t<12, void(void*, std::int32_t, void*)> pop_at{};
// Call the destroy callback with the element, then remove it.
inline constexpr slot_id_t<13, void(void*)> erase_front{};
inline constexpr slot_id_t<14, void(void*)> erase_back{};
inline constexpr slot_id_t<15, void(void*, std::int32_t)> erase_at{};
// Returns its value.
inline constexpr slot_id_t<16, std::intptr_t(void*, std::intptr_t)> echo{};
// Retains and releases the callback without calling it; -1.
inline constexpr slot_id_t<17, std::int32_t(void*, std::intptr_t, callback_m*)> touch_callback{};
// Count 0; the storage stays and no destroy callback runs.
inline constexpr slot_id_t<18, void(void*)> clear{};
inline type_binding_t binding{NEXA_VECTOR_UID};
}  // namespace vector_type

class vector_holder_t : public object_holder_t<vector_type::binding, vector_type::self_slots> {
  using base_t = object_holder_t<vector_type::binding, vector_type::self_slots>;

 public:
  using base_t::base_t;
  vector_holder_t(base_t other) noexcept : base_t(std::move(other)) {}

  static vector_holder_t create() { return base_t::create(); }

  void set_element_size(std::int32_t size) const { call(vector_type::set_element_size, size); }
  void set_destroy_callback(callback_m* callback) const {
    call(vector_type::set_destroy_callback, callback);
  }
  void reserve(std::int32_t n) const { call(vector_type::reserve, n); }
  std::int32_t size() const { return call(vector_type::size); }
  void push_front(const void* item) const { call(vector_type::push_front, item); }
  void push_back(const void* item) const { call(vector_type::push_back, item); }
  void insert(std::int32_t index, const void* item) const { call(vector_type::insert, index, item); }
  void* front() const { return call(vector_type::front); }
  void* back() const { return call(vector_type::back); }
  void* at(std::int32_t index) const { return call(vector_type::at, index); }
  void pop_front(void* out) const { call(vector_type::pop_front, out); }
  void pop_back(void* out) const { call(vector_type::pop_back, out); }
  void pop_at(std::int32_t index, void* out) const { call(vector_type::pop_at, index, out); }
  void erase_front() const { call(vector_type::erase_front); }
  void erase_back() const { call(vector_type::erase_back); }
  void erase_at(std::int32_t index) const { call(vector_type::erase_at, index); }
  void clear() const { call(vector_type::clear); }
};

}  // namespace nexa
