#pragma once
// A client's handle on one runtime object of a bound type: copying retains, destroying or
// resetting releases. The base-object table is the one after the type's SelfSlots self slots.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "nexa/type_binding.h"
#include "nexa/type_tables.h"

namespace nexa {

template <type_binding_t& Type, std::size_t SelfSlots>
class object_holder_t {
 public:
  object_holder_t() = default;
  // Takes over a reference the caller owns.
  explicit object_holder_t(void* adopted) noexcept : object_(adopted) {}
  object_holder_t(const object_holder_t& other) : object_(other.object_) {
    if (object_) slot<count_slot_f>(object_table(), 1)(object_);
  }
  object_holder_t(object_holder_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  object_holder_t& operator=(object_holder_t other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~object_holder_t() { reset(); }

  // A new object of the type; empty when the type is not registered or create fails.
  static object_holder_t create() {
    vtbl_m* table = object_table();
    if (!table) return {};
    return object_holder_t(slot<create_slot_f>(table, 0)());
  }

  static vtbl_m* self_table() { return Type.get(); }
  static vtbl_m* object_table() {
    vtbl_m* self = Type.get();
    return self ? object_table_after(self, SelfSlots) : nullptr;
  }

  void reset() {
    if (void* object = std::exchange(object_, nullptr)) slot<count_slot_f>(object_table(), 2)(object);
  }
  void* get() const { return object_; }
  void* detach() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

  // Self slot k called with the object first.
  template <class R, class... A>
  R call(std::size_t k, A... args) const {
    return slot<R (*)(void*, A...)>(Type.get(), k)(object_, args...);
  }

 private:
  void* object_ = nullptr;
};

}  // namespace nexa
