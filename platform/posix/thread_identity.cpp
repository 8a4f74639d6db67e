/*
 * An out-of-line thread tag where the inline load is not used: pthread_self's value taken as a
 * number.
 */
#include "platform/thread_identity.h"

#include <pthread.h>

namespace platform {

#if !PLATFORM_THREAD_TAG_INLINE
std::uintptr_t current_thread_tag() noexcept {
  return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(pthread_self()));
}
#endif

}  // namespace platform
