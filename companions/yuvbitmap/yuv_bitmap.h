/*
 * Declares the object that the registry hands out: a yuv_bitmap_t built on nexa's bio_base_t,
 * whose whole state is one planes_t. Loads and transforms replace that planes_t as a unit, and
 * readers treat width zero as empty. The private helpers size, allocate and swap the planes for
 * the implementation.
 */
#pragma once
// One decoded picture held as tightly packed I420 planes; every conversion goes through libyuv.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nexa/bio_base.h>

namespace yuvbitmap {

class yuv_bitmap_t : public nexa::bio_base_t<yuv_bitmap_t> {
 public:
  std::int32_t width() const { return planes_.width; }
  std::int32_t height() const { return planes_.height; }
  // A bitmap is empty exactly when its width is 0, which both clear and a default planes_t
  // produce.
  bool empty() const { return planes_.width == 0; }
  void clear();

  bool load_i420(std::int32_t width, std::int32_t height, const std::uint8_t* y,
                 const std::uint8_t* u, const std::uint8_t* v, std::int32_t y_stride,
                 std::int32_t uv_stride);
  bool load_nv12(std::int32_t width, std::int32_t height, const std::uint8_t* y,
                 const std::uint8_t* uv, std::int32_t y_stride, std::int32_t uv_stride);
  bool load_argb(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                 std::int32_t stride);
  bool copy_from(const yuv_bitmap_t& source);
  bool scale_from(const yuv_bitmap_t& source, std::int32_t width, std::int32_t height);
  bool rotate(std::int32_t degrees);
  bool mirror();

  const std::uint8_t* plane(std::int32_t index) const;
  std::int32_t stride(std::int32_t index) const;
  std::int32_t row_size(std::int32_t format) const;
  double psnr(const yuv_bitmap_t& other) const;
  bool export_to(void* destination, std::int32_t row_size, std::int32_t format,
                 std::uint8_t flag) const;

 private:
  // The three planes of one picture in one block, each row exactly as wide as the plane.
  struct planes_t {
    std::vector<std::uint8_t> bytes;
    // Both stay 0 while the bitmap is empty, and bytes is then empty too.
    std::int32_t width = 0, height = 0;

    // Each side is widened to size_t before multiplying, so the product is never formed in 32-bit
    // int arithmetic.
    std::size_t u_offset() const { return std::size_t(width) * std::size_t(height); }
    std::size_t v_offset() const {
      // V follows U, which takes chroma(width) by chroma(height) bytes.
      return u_offset() + std::size_t(chroma(width)) * std::size_t(chroma(height));
    }
    std::uint8_t* y() { return bytes.data(); }
    std::uint8_t* u() { return bytes.data() + u_offset(); }
    std::uint8_t* v() { return bytes.data() + v_offset(); }
    const std::uint8_t* y() const { return bytes.data(); }
    const std::uint8_t* u() const { return bytes.data() + u_offset(); }
    const std::uint8_t* v() const { return bytes.data() + v_offset(); }
  };
  // Halves a side and rounds up, so odd sizes keep their last column or row: 5 gives 3 and 1 gives
  // 1.
  static std::int32_t chroma(std::int32_t side) { return (side + 1) / 2; }
  static bool valid_size(std::int32_t width, std::int32_t height);
  static planes_t make_planes(std::int32_t width, std::int32_t height);
  void adopt(planes_t&& planes);

  // The object's only state: copy_from copies it whole and adopt replaces it.
  planes_t planes_;
};

}  // namespace yuvbitmap
