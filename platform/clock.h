#pragma once
// The wall-clock local time with milliseconds, for time stamps shown to people.
namespace platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalTime local_time_now();

}  // namespace platform
