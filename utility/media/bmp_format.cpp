/*
 * Works out the bytes before the pixels and the row and image sizes of a top-down BMP. make_layout
 * sizes rows in 64-bit arithmetic and rejects files whose sizes would not fit the 32-bit header
 * fields. It then writes the file header and a plain info header into the buffer; formats 2 and 3
 * overwrite that with a V4 header carrying their channel masks, and format 4 appends the three 565
 * masks.
 */
#include "utility/media/bmp_format.h"

#include <cstring>

namespace utility::bmp {

std::optional<layout> make_layout(std::int32_t width, std::int32_t height, std::int32_t format) {
  if (!known_format(format) || width <= 0 || height <= 0) return std::nullopt;
  const bool rgb565 = format == 4;
  const std::uint64_t bytes_per_pixel = rgb565 ? 2 : 4;
  // Rows are padded to a multiple of 4 bytes: width 3 in RGB 565 gives 6 bytes, so (6 + 3) / 4 * 4
  // = 8.
  const std::uint64_t row = (bytes_per_pixel * std::uint64_t(width) + 3) / 4 * 4;
  const std::uint64_t image = row * std::uint64_t(height);
  const bool masked32 = format == 2 || format == 3;
  const std::uint32_t offset = static_cast<std::uint32_t>(
      sizeof(file_header) + (masked32 ? sizeof(v4_header) : sizeof(info_header)) +
      (rgb565 ? sizeof kMasks565 : 0));
  // Both sums are in 64 bits, so a huge picture is refused here rather than wrapping in file_size.
  if (image + offset > UINT32_MAX) return std::nullopt;

  layout out;
  out.row_size = static_cast<std::uint32_t>(row);
  out.image_size = static_cast<std::uint32_t>(image);
  const file_header file{kType, out.image_size + offset, 0, offset};
  const info_header info{masked32 ? static_cast<std::uint32_t>(sizeof(v4_header))
                                  : static_cast<std::uint32_t>(sizeof(info_header)),
                         width,
                         -height,
                         1,
                         static_cast<std::uint16_t>(bytes_per_pixel * 8),
                         rgb565 || masked32 ? kBitfields : kRgb,
                         out.image_size,
                         0,
                         0,
                         0,
                         0};
  out.headers.resize(offset);
  std::memcpy(out.headers.data(), &file, sizeof file);
  std::memcpy(out.headers.data() + sizeof file, &info, sizeof info);
  if (masked32) {
    // The masks of the pixel read as a little-endian 32-bit number.
    v4_header v4{};
    v4.base = info;
    if (format == 2) {  // bytes R, G, B, A
      v4.red_mask = 0x000000FF;
      v4.green_mask = 0x0000FF00;
      v4.blue_mask = 0x00FF0000;
      v4.alpha_mask = 0xFF000000;
    } else {  // bytes A, R, G, B
      v4.alpha_mask = 0x000000FF;
      v4.red_mask = 0x0000FF00;
      v4.green_mask = 0x00FF0000;
      v4.blue_mask = 0xFF000000;
    }
    v4.colour_space = kSrgb;
    // Written over the plain info header at the same place; offset already reserved the 108 bytes.
    std::memcpy(out.headers.data() + sizeof file, &v4, sizeof v4);
  }
  // Only 565 takes this path and is never masked32, so the masks follow the 40-byte header: offset
  // 14 + 40 + 12 = 66.
  if (rgb565) std::memcpy(out.headers.data() + sizeof file + sizeof info, kMasks565, sizeof kMasks565);
  return out;
}

}  // namespace utility::bmp
