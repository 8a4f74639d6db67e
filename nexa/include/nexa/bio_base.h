#pragma once
// The reference-counted base of object classes: class T derives from bio_base_t<T>. Objects live
// in zero-filled nexa heap blocks and destroy themselves when their last reference goes.
//
// A base class may stand for several kinds: create_as<D>() builds a D derived from T into a
// block of D's size, and the last release destroys it through T's virtual destructor and frees
// the whole block, wherever the T part lies inside it.
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "nexa/atomic.h"
#include "nexa/memory.h"

namespace nexa {

template <class T>
class bio_base_t {
 public:
  bio_base_t() = default;
  bio_base_t(const bio_base_t&) = delete;
  bio_base_t& operator=(const bio_base_t&) = delete;

  // A new object with count 1. A failed constructor frees the block and its exception goes on.
  template <class... A>
  static T* create(A&&... args) {
    return create_as<T>(std::forward<A>(args)...);
  }

  // A new object of a class derived from T (or T itself) with count 1.
  template <class D, class... A>
  static D* create_as(A&&... args) {
    static_assert(std::is_base_of_v<T, D>, "create_as builds T or a class derived from it");
    static_assert(std::is_same_v<T, D> || std::has_virtual_destructor_v<T>,
                  "a derived kind is destroyed through T, so T's destructor must be virtual");
    void* block = mem_zalloc(sizeof(D));
    if (!block) throw std::bad_alloc();
    try {
      return ::new (block) D(std::forward<A>(args)...);
    } catch (...) {
      mem_free(block);
      throw;
    }
  }

  std::int32_t retain() { return _atomic_inc(&count_); }

  std::int32_t release() {
    const std::int32_t left = _atomic_dec(&count_);
    if (left == 0) x_destroy_self();
    return left;
  }

  void x_destroy_self() {
    T* self = static_cast<T*>(this);
    void* block = block_of(self);
    self->~T();
    mem_free(block);
  }

  // The base-object table's slots. No exception leaves a slot: a failed create yields null.
  // The object pointer handed out is always the T part, which the other slots expect.
  template <class Made = T>
  static void* x_create_slot() noexcept {
    try {
      return static_cast<void*>(static_cast<T*>(create_as<Made>()));
    } catch (...) {
      return nullptr;
    }
  }
  static std::int32_t x_retain_slot(void* object) { return static_cast<T*>(object)->retain(); }
  static std::int32_t x_release_slot(void* object) { return static_cast<T*>(object)->release(); }

 protected:
  ~bio_base_t() = default;

 private:
  // The start of the block: a polymorphic T may sit anywhere inside the object built into it.
  static void* block_of(T* self) {
    if constexpr (std::is_polymorphic_v<T>) {
      return dynamic_cast<void*>(self);
    } else {
      return self;
    }
  }

  std::int32_t count_ = 1;
};

}  // namespace nexa
