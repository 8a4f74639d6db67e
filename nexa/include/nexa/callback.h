#pragma once
/* Reference-counted callbacks that one library hands to another. */
#include <stdint.h>

#include "nexa/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Made zero-filled by nexa only. call and clear receive the address of extra first. On 32-bit
 * Windows the record is 40 bytes with a 24-byte extra area; elsewhere extra is six words. */
typedef struct callback_m {
  volatile int32_t count;
  void* call;
  void* clear;
  void* strand; /* a "uid.impl.nexa.strand" object on which the call must run, or null */
  void* extra[6];
} callback_m;

NEXA_API int32_t callback_sizeofobject(void);
NEXA_API callback_m* callback_create(void);
NEXA_API int32_t callback_retain(callback_m* callback);
/* At 0: reset (runs clear), drop the strand, free the record. */
NEXA_API int32_t callback_release(callback_m* callback);
NEXA_API callback_m* callback_bind_func_call(callback_m* callback, void* call);
NEXA_API callback_m* callback_bind_func_clr(callback_m* callback, void* clear);
NEXA_API void* callback_get_call(callback_m* callback);
NEXA_API void* callback_get_extra(callback_m* callback);
/* Runs clear once, then leaves the callback unbound; the extra area is kept as it is. */
NEXA_API callback_m* callback_reset(callback_m* callback);
/* Releases the old strand, retains the new one; the new strand's count, or 0 without one. */
NEXA_API int32_t callback_set_strand(callback_m* callback, void* strand);
NEXA_API void* callback_get_strand(callback_m* callback);
/* call runs fn(context) and passes its result on; clear runs clear_fn(context) when given. */
NEXA_API callback_m* callback_bind_cstyle_func_call(callback_m* callback, void* context, void* fn,
                                                    void* clear_fn);
/* Runs the callback the way nexa's services do: posted to its strand when it has one,
 * otherwise called now with its extra area alone; an unbound callback does nothing. */
NEXA_API void callback_invoke(callback_m* callback);

#ifdef __cplusplus
}

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(callback_m) == 40, "callback_m is 40 bytes on 32-bit Windows");
#elif defined(_WIN64)
static_assert(sizeof(callback_m) == 80, "callback_m is 80 bytes on 64-bit Windows");
#endif
static_assert(sizeof(callback_m) == 4 * sizeof(void*) + 6 * sizeof(void*),
              "callback_m: count, call, clear, strand, six words of extra");
#endif
