#pragma once
// The reference-counted base of object classes: class T derives from bio_base_t<T>. Objects live
// in zero-filled nexa heap blocks and destroy themselves when their last reference goes.
#include <cstdint>
#include <new>
#include <utility>

#include "nexa/atomic.h"
#include "nexa/memory.h"

namespace nexa {

template <class T>
class bio_base_t {
 public:
  bio_base_t() = default;

  // A new object with count 1. A failed constructor frees the block and its exception goes on.
  template <class... A>
  static T* create(A&&... args) {
    void* block = mem_zalloc(sizeof(T));
    if (!block) throw std::bad_alloc();
    try {
      return ::new (block) T(std::forward<A>(args)...);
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
    self->~T();
    mem_free(self);
  }

  // The base-object table's slots. No exception leaves a slot: a failed create yields null.
  static void* x_create_slot() noexcept {
    try {
      return create();
    } catch (...) {
      return nullptr;
    }
  }
  static std::int32_t x_retain_slot(void* object) { return static_cast<T*>(object)->retain(); }
  static std::int32_t x_release_slot(void* object) { return static_cast<T*>(object)->release(); }

 protected:
  ~bio_base_t() = default;

 private:
  std::int32_t count_ = 1;
};

}  // namespace nexa
