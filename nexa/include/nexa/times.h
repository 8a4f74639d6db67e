#pragma once
/* The time service "uid.impl.nexa.times": calendar time in the machine's time zone. */
#include <stdint.h>

#define NEXA_TIMES_UID "uid.impl.nexa.times"

/* Local time: year (four digits), month 1-12, day 1-31, hour, minute, second. */
typedef struct split_time_t {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
} split_time_t;
