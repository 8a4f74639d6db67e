/*
 * Converts between seconds since the epoch and broken-down local time with localtime_r and mktime.
 */
#include "platform/local_time.h"

namespace platform {

bool to_local_time(std::int64_t seconds, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &out) != nullptr;
}

std::int64_t from_local_time(std::tm& in) { return static_cast<std::int64_t>(std::mktime(&in)); }

}  // namespace platform
