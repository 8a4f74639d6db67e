/*
 * Uids are used as given (_bio_hash_uid_ returns its argument) and compared by their tails, byte
 * by byte as signed chars.
 */
#include "nexa/bio.h"
#include "nexa/src/uid_tail.h"

const char* _bio_hash_uid_(const char* text) { return text; }

int32_t _bio_comp_uid_(const char* a, const char* b) {
  const char* x = nexa::uid_tail(a);
  const char* y = nexa::uid_tail(b);
  while (*x == *y) {
    if (*x == '\0') return 0;
    ++x;
    ++y;
  }
  return static_cast<signed char>(*x) - static_cast<signed char>(*y);
}
