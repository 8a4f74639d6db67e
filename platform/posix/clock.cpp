/*
 * Reads the real-time clock and splits it into local calendar fields plus milliseconds.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

LocalTime local_time_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0; nanoseconds divided by 1,000,000 give 0 to 999.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace platform
