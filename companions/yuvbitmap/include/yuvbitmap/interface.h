#pragma once
// The bitmap type "uid.impl.bitmap.yuv": a decoded picture kept as I420 (BT.601, limited range)
// that hands its pixels out as 32-bit or 16-bit rows. Hosts and the capture component call it
// through nexa's registry; this header is the whole contract, shared by both sides.
//
// Self slots (the object first in every call):
//   0  uint8_t load_i420(bmp, int32_t width, int32_t height, const uint8_t* y, const uint8_t* u,
//                        const uint8_t* v, int32_t y_stride, int32_t uv_stride)
//        copies a decoded picture in; 1 on success, 0 for a bad size, a null plane or a stride
//        shorter than a row (the bitmap is then left as it was)
//   1  int32_t bitmap_width(bmp)     0 while empty
//   2  int32_t bitmap_height(bmp)    0 while empty
//   3  void    bitmap_clear(bmp)     drops the picture
//   4  const uint8_t* bitmap_plane(bmp, int32_t plane)   0 = Y, 1 = U, 2 = V; null while empty
//   5  int32_t bitmap_stride(bmp, int32_t plane)         bytes per row of that plane; 0 while empty
//   6  uint8_t load_nv12(bmp, width, height, const uint8_t* y, const uint8_t* uv,
//                        int32_t y_stride, int32_t uv_stride)   as slot 0 for interleaved chroma
//   7  uint8_t load_argb(bmp, width, height, const uint8_t* pixels, int32_t stride)
//        32-bit pixels in format 1 order (bytes B, G, R, A), converted to I420
//   8  uint8_t bitmap_copy(bmp, const void* source_bmp)          a copy of another bitmap
//   9  uint8_t bitmap_scale(bmp, const void* source_bmp, int32_t width, int32_t height)
//        another bitmap resized (box filter) into this one
//   10 uint8_t bitmap_rotate(bmp, int32_t degrees)    clockwise by 0, 90, 180 or 270
//   11 uint8_t bitmap_mirror(bmp)                     left and right swapped
//   12 int32_t bitmap_row_size(bmp, int32_t format)   smallest row size bitmap_export accepts
//        for the format, rounded up to a multiple of 4; 0 for an unknown format or an empty bitmap
//   13 double  bitmap_psnr(bmp, const void* other_bmp)  peak signal-to-noise ratio in dB over
//        the three planes (128 for identical pictures); -1 when the sizes differ or one is empty
//   14 uint8_t bitmap_export(bmp, void* dst, int32_t row_size, int32_t format, uint8_t flag)
//        writes height rows of row_size bytes, the top row first (the bottom row first when
//        bit 0 of flag is set); 1 on success, 0 for an empty bitmap, a null destination, an
//        unknown format or a row size below the pixels of one row
#include <cstddef>
#include <cstdint>

namespace yuvbitmap {

inline constexpr char kUid[] = "uid.impl.bitmap.yuv";
inline constexpr std::size_t kSelfSlots = 15;

enum slot : std::size_t {
  load_i420 = 0,
  bitmap_width = 1,
  bitmap_height = 2,
  bitmap_clear = 3,
  bitmap_plane = 4,
  bitmap_stride = 5,
  load_nv12 = 6,
  load_argb = 7,
  bitmap_copy = 8,
  bitmap_scale = 9,
  bitmap_rotate = 10,
  bitmap_mirror = 11,
  bitmap_row_size = 12,
  bitmap_psnr = 13,
  bitmap_export = 14,
};

// Pixel formats of bitmap_export, as byte order in memory.
enum format : std::int32_t {
  bgra32 = 1,  // B, G, R, A: the order of a 32-bit BMP
  rgba32 = 2,  // R, G, B, A
  argb32 = 3,  // A, R, G, B
  rgb565 = 4,  // 16-bit little-endian words: red in bits 11-15, green 5-10, blue 0-4
};

inline constexpr std::uint8_t kFlagBottomUp = 1;

// Largest width or height a bitmap takes: keeps every plane and export size within 32 bits.
inline constexpr std::int32_t kMaxSide = 16384;

using load_i420_f = std::uint8_t (*)(void*, std::int32_t, std::int32_t, const std::uint8_t*,
                                     const std::uint8_t*, const std::uint8_t*, std::int32_t,
                                     std::int32_t);
using size_f = std::int32_t (*)(void*);
using export_f = std::uint8_t (*)(void*, void*, std::int32_t, std::int32_t, std::uint8_t);

}  // namespace yuvbitmap
