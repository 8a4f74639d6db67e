#pragma once
// Calendar time in the machine's time zone, thread-safe.
#include <cstdint>
#include <ctime>

namespace platform {

// Seconds since 1970-01-01 UTC to local calendar time; false when the system cannot convert it.
bool to_local_time(std::int64_t seconds, std::tm& out);
// Local calendar time (out-of-range fields normalised) to seconds since 1970-01-01 UTC; -1
// when the record is not representable.
std::int64_t from_local_time(std::tm& in);

}  // namespace platform
