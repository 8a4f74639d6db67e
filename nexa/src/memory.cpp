#include "nexa/memory.h"

#include <cstdlib>
#include <cstring>

// All blocks come from this library's C runtime heap, so any library may free any block.

void* mem_alloc(size_t size) { return std::malloc(size); }

void* mem_zalloc(size_t size) { return std::calloc(1, size); }

void* mem_realloc(void* block, size_t size) {
  // A size of 0 would free the block on some runtimes and keep it on others; a one-byte block
  // keeps "null means failure, the old block is still yours" true everywhere.
  return std::realloc(block, size == 0 ? 1 : size);
}

void mem_free(void* block) { std::free(block); }

char* mem_strdup(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::calloc(1, length + 1));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

void* mem_copy(void* destination, const void* source, size_t count) {
  return std::memmove(destination, source, count);
}

void* mem_fill(void* block, int value, size_t count) {
  return std::memset(block, static_cast<unsigned char>(value), count);
}

void* mem_zero(void* block, size_t count) { return std::memset(block, 0, count); }
