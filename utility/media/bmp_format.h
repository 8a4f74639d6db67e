#pragma once
// The uncompressed BMP files the capture writes: file header, info header with a negative
// height (rows from top to bottom), and for 16-bit pixels the three RGB 565 masks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace utility::bmp {

#pragma pack(push, 1)
struct file_header {
  std::uint16_t type;  // the letters B and M
  std::uint32_t file_size;
  std::uint32_t reserved;
  std::uint32_t pixel_offset;
};
struct info_header {
  std::uint32_t size;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bits_per_pixel;
  std::uint32_t compression;
  std::uint32_t image_size;
  std::int32_t x_pixels_per_metre;
  std::int32_t y_pixels_per_metre;
  std::uint32_t colours_used;
  std::uint32_t colours_important;
};
// The info header that carries channel masks (BITMAPV4HEADER): the 32-bit formats whose byte
// order is not B, G, R, A say with it where each channel lies.
struct v4_header {
  info_header base;
  std::uint32_t red_mask;
  std::uint32_t green_mask;
  std::uint32_t blue_mask;
  std::uint32_t alpha_mask;
  std::uint32_t colour_space;
  std::uint8_t endpoints[36];
  std::uint32_t gamma[3];
};
#pragma pack(pop)
static_assert(sizeof(file_header) == 14);
static_assert(sizeof(info_header) == 40);
static_assert(sizeof(v4_header) == 108);

inline constexpr std::uint16_t kType = 0x4D42;
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kBitfields = 3;
inline constexpr std::uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
inline constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'

// Capture formats 1 to 3 are 32-bit pixels (bytes B G R A, R G B A, A R G B), 4 is RGB 565.
// Format 1 is what a plain 32-bit BMP holds; 2 and 3 get a V4 info header with their masks.
inline bool known_format(std::int32_t format) { return format >= 1 && format <= 4; }

struct layout {
  std::uint32_t row_size = 0;    // bytes per row, a multiple of 4
  std::uint32_t image_size = 0;  // row_size x height
  std::vector<std::uint8_t> headers;  // everything before the pixels
};

// The layout of a width x height picture in a known format; none when the sizes are not
// positive or the file would not fit the 32-bit sizes of its headers.
std::optional<layout> make_layout(std::int32_t width, std::int32_t height, std::int32_t format);

}  // namespace utility::bmp
