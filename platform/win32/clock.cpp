/*
 * Reads the current local wall-clock time, down to milliseconds, from GetLocalTime.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {

LocalTime local_time_now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace platform
