/*
 * Text helpers on the mem_alloc heap: allocation, cloning, appending, number parsing from a
 * length-bounded prefix, and a compare that orders by length first and then by case-insensitive
 * bytes.
 */
#include "nexa/rstring.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "nexa/memory.h"

namespace {

// Numbers are read from at most this many bytes of a text.
constexpr int32_t kMaxNumberText = 100;

// Copies up to the clamped length into buffer (stopping at a terminator) and terminates it.
void copy_number_text(const char* text, int32_t length, char (&buffer)[kMaxNumberText + 1]) {
  int32_t n = 0;
  // A negative length copies nothing, so the buffer is empty and the number read is 0.
  if (length > kMaxNumberText) length = kMaxNumberText;
  while (n < length && text[n] != '\0') {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = '\0';
}

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

char* rstring_alloc(int32_t size) {
  // A size below 1 allocates nothing; any returned block starts as empty text.
  if (size < 1) return nullptr;
  auto* text = static_cast<char*>(mem_alloc(static_cast<size_t>(size)));
  if (text) text[0] = '\0';
  return text;
}

void rstring_free(char* text) { mem_free(text); }

int32_t rstring_len(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

int32_t rstring_to_int(const char* text, int32_t length) {
  char buffer[kMaxNumberText + 1];
  copy_number_text(text, length, buffer);
  // strtol instead of atoi: an out-of-range number saturates instead of being undefined.
  const long long value = std::strtoll(buffer, nullptr, 10);
  // Out-of-range text is clamped to the int32_t range: "99999999999" gives INT32_MAX. Parsing
  // stops at the first non-digit, so "42abc" gives 42.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double rstring_to_real(const char* text, int32_t length) {
  char buffer[kMaxNumberText + 1];
  copy_number_text(text, length, buffer);
  return std::strtod(buffer, nullptr);
}

int32_t rstring_compare(const char* a, int32_t length_a, const char* b, int32_t length_b) {
  // A shorter text always sorts first whatever its bytes: "b" against "aa" gives -1. Equal lengths
  // are compared ignoring case, stopping at a terminator.
  if (length_a < length_b) return -1;
  if (length_b < length_a) return 1;
  for (int32_t i = 0; i < length_a; ++i) {
    const int difference = lower(a[i]) - lower(b[i]);
    if (difference != 0) return difference;
    if (a[i] == '\0') break;
  }
  return 0;
}

char* rstring_clone(const char* text, int32_t length) {
  if (length < 0) return nullptr;
  // Length 0 gives an empty text; the copy always gets one extra byte for the terminator.
  auto* copy = static_cast<char*>(mem_alloc(static_cast<size_t>(length) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

char* rstring_strstr(const char* text, const char* pattern) {
  return const_cast<char*>(std::strstr(text, pattern));
}

char* rstring_cat(char* text, const char* more, int32_t length) {
  // The buffer must have room for strlen(text) + length + 1 bytes; a negative length appends
  // nothing but still terminates.
  if (length < 0) length = 0;
  char* end = text + std::strlen(text);
  std::memcpy(end, more, static_cast<size_t>(length));
  end[length] = '\0';
  return text;
}
