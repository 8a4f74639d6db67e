#pragma once
/* Heap blocks shared by every library: a block taken in one library may be freed in another. */
#include <stddef.h>

#include "nexa/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The allocating functions return null when the heap is exhausted. */
NEXA_API void* mem_alloc(size_t size);
NEXA_API void* mem_zalloc(size_t size);
/* A null block is allocated fresh; on failure null is returned and the old block stays valid. */
NEXA_API void* mem_realloc(void* block, size_t size);
NEXA_API void mem_free(void* block);
NEXA_API char* mem_strdup(const char* text);
/* Overlapping areas are copied correctly. */
NEXA_API void* mem_copy(void* destination, const void* source, size_t count);
NEXA_API void* mem_fill(void* block, int value, size_t count);
NEXA_API void* mem_zero(void* block, size_t count);

#ifdef __cplusplus
}
#endif
