#pragma once
/* NUL-terminated byte texts in heap blocks (see memory.h); lengths are signed byte counts. */
#include <stdint.h>

#include "nexa/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An empty text with room for size - 1 characters; null when size < 1. */
NEXA_API char* rstring_alloc(int32_t size);
NEXA_API void rstring_free(char* text);
NEXA_API int32_t rstring_len(const char* text);
/* Decimal conversions of the first length bytes (at most 100; the rest is ignored). */
NEXA_API int32_t rstring_to_int(const char* text, int32_t length);
NEXA_API double rstring_to_real(const char* text, int32_t length);
/* The shorter text sorts first whatever it holds; equal lengths compare without case. */
NEXA_API int32_t rstring_compare(const char* a, int32_t length_a, const char* b, int32_t length_b);
NEXA_API char* rstring_clone(const char* text, int32_t length);
/* An empty pattern matches at the start. */
NEXA_API char* rstring_strstr(const char* text, const char* pattern);
/* The text's block must have room for length more bytes and a terminator. */
NEXA_API char* rstring_cat(char* text, const char* more, int32_t length);

#ifdef __cplusplus
}
#endif
