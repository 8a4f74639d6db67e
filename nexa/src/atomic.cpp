/*
 * Counter and compare-and-swap primitives on the compiler's __atomic builtins, plus a millisecond
 * sleep; increment and decrement return the new value, add and sub the old one.
 */
#include "nexa/atomic.h"

#include <chrono>
#include <thread>

// Every operation is sequentially consistent, a full barrier like the platform's interlocked
// instructions.

int32_t _atomic_inc(volatile int32_t* cell) { return __atomic_add_fetch(cell, 1, __ATOMIC_SEQ_CST); }

int32_t _atomic_dec(volatile int32_t* cell) { return __atomic_sub_fetch(cell, 1, __ATOMIC_SEQ_CST); }

int32_t _atomic_add(volatile int32_t* cell, int32_t amount) {
  return __atomic_fetch_add(cell, amount, __ATOMIC_SEQ_CST);
}

int32_t _atomic_sub(volatile int32_t* cell, int32_t amount) {
  return __atomic_fetch_sub(cell, amount, __ATOMIC_SEQ_CST);
}

// On failure the builtin writes the current value into the local copy of expected, which is then
// discarded, so callers see only 1 or 0.
uint8_t _compare_and_swap(volatile int32_t* cell, int32_t expected, int32_t desired) {
  return __atomic_compare_exchange_n(cell, &expected, desired, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST)
             ? 1
             : 0;
}

void rk_sleep(uint32_t milliseconds) {
  // Zero yields the time slice instead of sleeping.
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}
