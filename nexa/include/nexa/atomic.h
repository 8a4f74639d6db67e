#pragma once
/* Interlocked 32-bit counters (full barriers) and a sleep. */
#include <stdint.h>

#include "nexa/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* inc and dec return the value after the change, add and sub the value before it. */
NEXA_API int32_t _atomic_inc(volatile int32_t* cell);
NEXA_API int32_t _atomic_dec(volatile int32_t* cell);
NEXA_API int32_t _atomic_add(volatile int32_t* cell, int32_t amount);
NEXA_API int32_t _atomic_sub(volatile int32_t* cell, int32_t amount);
/* 1 exactly when the cell held expected and now holds desired. */
NEXA_API uint8_t _compare_and_swap(volatile int32_t* cell, int32_t expected, int32_t desired);
/* 0 gives up the rest of the time slice. */
NEXA_API void rk_sleep(uint32_t milliseconds);

#ifdef __cplusplus
}
#endif
