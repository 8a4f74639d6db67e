#pragma once
// "uid.impl.utility.local_capture": saves the picture of a bitmap object ("uid.impl.bitmap.yuv",
// of the yuvbitmap library, which the host loads too) as an uncompressed BMP file. Its one
// operation is called without a component object.
#include <cstddef>
#include <cstdint>

#include <nexa/type_binding.h>

#include "utility/components.h"

namespace utility::capture {

inline constexpr char uid[] = "uid.impl.utility.local_capture";
inline constexpr std::size_t slot_count = 1;

// The formats of capture: 1 to 3 write 32-bit pixels, 4 writes RGB 565.
inline constexpr std::int32_t first_format = 1;
inline constexpr std::int32_t rgb565_format = 4;

// What bitmap_ref points at: a record whose first pointer-sized field is the bitmap object (the
// rest is the caller's).
struct bitmap_ref_t {
  void* bitmap;
};

// int32 capture(path, bitmap_ref, format): writes the file (a file cut short is removed again).
// status::ok, bad_argument (no path, bitmap or known format; the bitmap type not loaded; a
// bitmap without pixels), cannot_create (the file cannot be written, or a failure inside).
inline constexpr nexa::slot_id_t<0, std::int32_t(const char*, const void*, std::int32_t)> capture{};

inline nexa::type_binding_t binding{uid};

}  // namespace utility::capture
