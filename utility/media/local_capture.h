#pragma once
// "uid.impl.utility.local_capture": saves the picture of a "uid.impl.bitmap.yuv" object as an
// uncompressed BMP file. Its one operation takes no component object.
#include <cstdint>

#include <nexa/bio_base.h>

namespace utility {

class local_capture_t : public nexa::bio_base_t<local_capture_t> {
 public:
  // bitmap_ref points at a record whose first pointer-sized field is the bitmap object;
  // format is 1 to 3 (32-bit pixels) or 4 (RGB 565).
  static std::int32_t capture(const char* path, const void* bitmap_ref, std::int32_t format);
};

}  // namespace utility
