#include "platform/thread_identity.h"

#include <windows.h>

namespace platform {

// Thread ids are never 0 and are unique among the threads that are alive.
std::uintptr_t current_thread_tag() noexcept { return GetCurrentThreadId(); }

}  // namespace platform
