#pragma once
// The client-side binding of a type: one static variable per used type, bound once and filled by
// the registry as soon as the type registers, whether before or after the first use.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "nexa/atomic.h"
#include "nexa/bio.h"

namespace nexa {

class type_binding_t {
 public:
  static constexpr std::uint32_t forever = UINT32_MAX;

  explicit constexpr type_binding_t(const char* uid) noexcept : uid_(uid) {}
  type_binding_t(const type_binding_t&) = delete;
  type_binding_t& operator=(const type_binding_t&) = delete;

  const char* uid() const { return uid_; }

  // The type's self table, or null while the type is not registered.
  vtbl_m* get() {
    if (state_.load(std::memory_order_acquire) != kBound) bind_once();
    return load();
  }

  // Waits (polling every millisecond) until the type is registered, for a type that a library
  // on another thread is still loading. Null when the time runs out first.
  vtbl_m* wait(std::uint32_t timeout_ms = forever) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (vtbl_m* table = get()) return table;
      if (timeout_ms != forever &&
          std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms)) {
        return nullptr;
      }
      rk_sleep(1);
    }
  }

 private:
  vtbl_m* load() const { return std::atomic_ref<vtbl_m*>(table_).load(std::memory_order_acquire); }
  void store(vtbl_m* table) {
    std::atomic_ref<vtbl_m*>(table_).store(table, std::memory_order_release);
  }

  // The first caller binds; a caller that meets a binding in progress waits for it (it is short:
  // one registry call).
  void bind_once() {
    std::int32_t expected = kUnbound;
    if (state_.compare_exchange_strong(expected, kBinding, std::memory_order_acq_rel)) {
      // The registry may fill the variable from another thread as soon as the binding is left
      // with it, so a null answer must not be written over that.
      if (vtbl_m* found = _bio_query_type_ex_(uid_, &table_)) store(found);
      state_.store(kBound, std::memory_order_release);
      return;
    }
    while (state_.load(std::memory_order_acquire) != kBound) std::this_thread::yield();
  }

  static constexpr std::int32_t kUnbound = 0;
  static constexpr std::int32_t kBinding = 1;
  static constexpr std::int32_t kBound = 2;

  const char* uid_;
  std::atomic<std::int32_t> state_{kUnbound};
  mutable vtbl_m* table_ = nullptr;
};

}  // namespace nexa
