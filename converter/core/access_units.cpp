/*
 * Tells video access units from other records by their frame code and a leading four-byte start
 * code.
 */
#include "converter/core/access_units.h"

#include "rkv/format.h"

bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length) {
  return frame_code <= rkv::frame_code::last_copied && length >= sizeof rkv::kStartCode &&
         payload[0] == 0 && payload[1] == 0 && payload[2] == 0 && payload[3] == 1;
}
