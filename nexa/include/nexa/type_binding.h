#pragma once
// The client-side binding of a type: one static variable per used type, bound once and filled by
// the registry as soon as the type registers, whether before or after the first use.
//
// A waiting binding (for a type that a library on another thread may still be registering)
// waits for the registration, but only for a limit the caller sees and may change: after it the
// binding answers null (a failure its users report), writes one line to standard error the first
// time, and later uses no longer wait. A library that never comes therefore costs one wait.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "nexa/atomic.h"
#include "nexa/bio.h"

namespace nexa {

// How long a waiting binding waits for its type, unless told otherwise.
inline constexpr std::uint32_t default_wait_limit_ms = 3000;

struct binding_waits_t {
  std::uint32_t limit_ms = default_wait_limit_ms;
};

class type_binding_t {
 public:
  static constexpr std::uint32_t forever = UINT32_MAX;
  using waits_t = binding_waits_t;
  static constexpr waits_t waits{};

  // A binding that never waits: null while the type is not registered.
  explicit constexpr type_binding_t(const char* uid) noexcept : uid_(uid) {}
  // A waiting binding.
  constexpr type_binding_t(const char* uid, waits_t policy) noexcept
      : uid_(uid), wait_limit_ms_(policy.limit_ms), waiting_(true) {}
  type_binding_t(const type_binding_t&) = delete;
  type_binding_t& operator=(const type_binding_t&) = delete;

  const char* uid() const { return uid_; }
  bool waiting() const { return waiting_; }
  std::uint32_t wait_limit_ms() const { return wait_limit_ms_.load(std::memory_order_relaxed); }
  void set_wait_limit_ms(std::uint32_t limit_ms) {
    wait_limit_ms_.store(limit_ms, std::memory_order_relaxed);
  }
  // Whether a wait has run out of time (the line on standard error was written then).
  bool gave_up() const { return gave_up_.load(std::memory_order_acquire); }

  // The type's self table, or null while the type is not registered. Never waits.
  vtbl_m* get() {
    if (state_.load(std::memory_order_acquire) != kBound) bind_once();
    return load();
  }

  // The self table as this binding's users should see it: a waiting binding waits up to its
  // limit (once: after it has given up it answers at once), any other answers at once.
  vtbl_m* table() {
    if (vtbl_m* found = get()) return found;
    if (!waiting_ || gave_up()) return nullptr;
    return wait(wait_limit_ms());
  }

  // Waits (polling every millisecond) until the type is registered. Null when the time runs
  // out first; the first time that happens it is written to standard error.
  vtbl_m* wait(std::uint32_t timeout_ms) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (vtbl_m* table = get()) return table;
      if (timeout_ms != forever &&
          std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms)) {
        if (!gave_up_.exchange(true, std::memory_order_acq_rel)) {
          std::fprintf(stderr, "nexa: type \"%s\" is not registered after %u ms; its users fail\n",
                       uid_, static_cast<unsigned>(timeout_ms));
          std::fflush(stderr);
        }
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
  std::atomic<std::uint32_t> wait_limit_ms_{0};
  bool waiting_ = false;
  std::atomic<bool> gave_up_{false};
  std::atomic<std::int32_t> state_{kUnbound};
  mutable vtbl_m* table_ = nullptr;
};

}  // namespace nexa
