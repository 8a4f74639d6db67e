#pragma once
// A number that tells the calling thread apart from every other thread alive at the same time,
// never 0, and cheap enough for the fast path of a lock. A thread that has ended may pass its
// number on to a new one.
#include <cstdint>

#if defined(__linux__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PLATFORM_THREAD_TAG_INLINE 1
#else
#define PLATFORM_THREAD_TAG_INLINE 0
#endif

namespace platform {

#if PLATFORM_THREAD_TAG_INLINE
// The thread pointer: the x86 ELF thread-local storage convention keeps its own address in its
// first word, so one load gives the same per-thread value as pthread_self, without a call.
inline std::uintptr_t current_thread_tag() noexcept {
  std::uintptr_t tag;
#if defined(__x86_64__)
  asm("movq %%fs:0, %0" : "=r"(tag));
#else
  asm("movl %%gs:0, %0" : "=r"(tag));
#endif
  return tag;
}
#else
std::uintptr_t current_thread_tag() noexcept;
#endif

}  // namespace platform
