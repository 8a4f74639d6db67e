#include "utility/media/bmp_format.h"

#include <cstring>

namespace utility::bmp {

std::optional<layout> make_layout(std::int32_t width, std::int32_t height, std::int32_t format) {
  if (!known_format(format) || width <= 0 || height <= 0) return std::nullopt;
  const bool rgb565 = format == 4;
  const std::uint64_t bytes_per_pixel = rgb565 ? 2 : 4;
  const std::uint64_t row = (bytes_per_pixel * std::uint64_t(width) + 3) / 4 * 4;
  const std::uint64_t image = row * std::uint64_t(height);
  const std::uint32_t offset = static_cast<std::uint32_t>(
      sizeof(file_header) + sizeof(info_header) + (rgb565 ? sizeof kMasks565 : 0));
  if (image + offset > UINT32_MAX) return std::nullopt;

  layout out;
  out.row_size = static_cast<std::uint32_t>(row);
  out.image_size = static_cast<std::uint32_t>(image);
  const file_header file{kType, out.image_size + offset, 0, offset};
  const info_header info{sizeof(info_header),
                         width,
                         -height,
                         1,
                         static_cast<std::uint16_t>(bytes_per_pixel * 8),
                         rgb565 ? kBitfields : kRgb,
                         out.image_size,
                         0,
                         0,
                         0,
                         0};
  out.headers.resize(offset);
  std::memcpy(out.headers.data(), &file, sizeof file);
  std::memcpy(out.headers.data() + sizeof file, &info, sizeof info);
  if (rgb565) std::memcpy(out.headers.data() + sizeof file + sizeof info, kMasks565, sizeof kMasks565);
  return out;
}

}  // namespace utility::bmp
