#pragma once
/* Types named by uid texts, their tables of plain functions, the process-wide registry and the
 * loading of component libraries. */
#include <stdint.h>

#include "nexa/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The uid of the base-object interface: slots create, retain, release. */
#define NEXA_OBJECT_UID "uid.ashgrove.object"

/* A table slot as stored; callers convert it to the operation's own signature. */
typedef void (*vtbl_slot_f)(void);

typedef struct uid_t_t {
  const char* uid;
} uid_t_t;

/* An interface table: three words, then slot k at word 3 + k. */
typedef struct vtbl_m vtbl_m;
struct vtbl_m {
  const char* uid;
  vtbl_m* head; /* the type's self table; the self table points to itself */
  vtbl_m* next; /* the type's next table, null at the end of the chain */
};

/* An object with one of its type's tables. */
typedef struct bio_i {
  vtbl_m* vtbl;
  void* obj;
} bio_i;

/* A bio_i as one return value: on 32-bit Windows a 64-bit integer with the table in the low
 * half and the object in the high half; elsewhere the pair itself. Slots that return an object
 * reference (the sequence's at) are declared with it. */
#if defined(_WIN32) && !defined(_WIN64)
typedef uint64_t bio_i_word_t;
#else
typedef bio_i bio_i_word_t;
#endif

NEXA_API const char* _bio_hash_uid_(const char* text);
/* The leading "uid." takes no part: 0 when equal, else the difference of the first differing
 * characters as signed bytes. */
NEXA_API int32_t _bio_comp_uid_(const char* a, const char* b);
NEXA_API void _bio_append_vtbl_(vtbl_m* head, vtbl_m* table);
/* The first registration of a uid wins; it also fills every variable bound to it while waiting. */
NEXA_API void _bio_register_type_(vtbl_m* self);
NEXA_API vtbl_m* _bio_query_type_(const char* uid);
/* Null while the uid is not registered: the variable is then set to null and receives the self
 * table (with an atomic store) when the type registers. */
NEXA_API vtbl_m* _bio_query_type_ex_(const char* uid, vtbl_m** variable);
NEXA_API vtbl_m* _bio_query_vtbl_(vtbl_m* table, const char* uid);
/* (null, null) for an unknown uid; (self table, null) when the type cannot make objects. */
NEXA_API bio_i _bio_create_by_uid_(const char* uid);
/* The first call also keeps nexa loaded and loads the libraries listed beside the program. */
NEXA_API void* _bio_load_lib_(const char* name);
NEXA_API int32_t _bio_free_lib_(void* handle);

#ifdef __cplusplus
}

static_assert(sizeof(vtbl_m) == 3 * sizeof(void*), "vtbl_m is three words before its slots");
static_assert(sizeof(bio_i) == 2 * sizeof(void*), "bio_i is a table and an object");
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(bio_i) == 8, "bio_i comes back as one 64-bit value on 32-bit Windows");
#elif defined(_WIN64)
static_assert(sizeof(bio_i) == 16, "bio_i is two 64-bit words on 64-bit Windows");
#endif

namespace nexa {

inline bio_i_word_t to_word(bio_i value) {
#if defined(_WIN32) && !defined(_WIN64)
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value.vtbl)) |
         (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value.obj)) << 32);
#else
  return value;
#endif
}

inline bio_i from_word(bio_i_word_t word) {
#if defined(_WIN32) && !defined(_WIN64)
  return bio_i{reinterpret_cast<vtbl_m*>(static_cast<uintptr_t>(word & 0xFFFFFFFFu)),
               reinterpret_cast<void*>(static_cast<uintptr_t>(word >> 32))};
#else
  return word;
#endif
}

}  // namespace nexa
#endif
