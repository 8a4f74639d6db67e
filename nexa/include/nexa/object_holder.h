#pragma once
// A client's handle on one runtime object of a bound type: copying retains, destroying or
// resetting releases. The base-object table is the one after the type's SelfSlots self slots.
// Operations are called through named slots (slot_id_t), never by number and deduced types.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "nexa/type_binding.h"
#include "nexa/type_tables.h"

namespace nexa {

template <type_binding_t& Type, std::size_t SelfSlots>
class object_holder_t {
 public:
  static constexpr std::size_t self_slots = SelfSlots;

  object_holder_t() = default;
  // Takes over a reference the caller owns.
  explicit object_holder_t(void* adopted) noexcept : object_(adopted) {}
  object_holder_t(const object_holder_t& other) : object_(other.object_) {
    if (object_) retain_object(object_);
  }
  object_holder_t(object_holder_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  object_holder_t& operator=(object_holder_t other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~object_holder_t() { reset(); }

  // A new object of the type; empty when the type is not registered (a waiting binding waits
  // for it up to its limit first) or create fails.
  static object_holder_t create() {
    vtbl_m* self = Type.table();
    if (!self) return {};
    return object_holder_t(object_slots::create.of(object_table_after(self, SelfSlots))());
  }

  // Adds a reference to an object someone else owns.
  static object_holder_t retained(void* object) {
    if (object) retain_object(object);
    return object_holder_t(object);
  }

  static vtbl_m* self_table() { return Type.get(); }
  static vtbl_m* object_table() {
    vtbl_m* self = Type.get();
    return self ? object_table_after(self, SelfSlots) : nullptr;
  }
  static std::int32_t retain_object(void* object) {
    return object_slots::retain.of(object_table())(object);
  }
  static std::int32_t release_object(void* object) {
    return object_slots::release.of(object_table())(object);
  }

  void reset() {
    if (void* object = std::exchange(object_, nullptr)) release_object(object);
  }
  void* get() const { return object_; }
  void* detach() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

  // A self slot that takes the object first, called with the arguments converted to the
  // slot's own parameter types.
  template <std::size_t K, class R, class... P, class... A>
  R call(slot_id_t<K, R(void*, P...)> id, A&&... args) const {
    return id.of(Type.get())(object_, std::forward<A>(args)...);
  }

 private:
  void* object_ = nullptr;
};

}  // namespace nexa
