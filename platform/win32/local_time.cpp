/*
 * Converts 64-bit epoch seconds to and from local calendar time through the CRT's 64-bit time
 * functions.
 */
#include "platform/local_time.h"

#include <time.h>

namespace platform {

bool to_local_time(std::int64_t seconds, std::tm& out) {
  const __time64_t t = static_cast<__time64_t>(seconds);
  return _localtime64_s(&out, &t) == 0;
}

std::int64_t from_local_time(std::tm& in) { return static_cast<std::int64_t>(_mktime64(&in)); }

}  // namespace platform
