/*
 * Holds one picture as packed I420 and does every load, transform, comparison and export through
 * libyuv. Each operation that makes a new picture first builds a fresh planes_t with make_planes
 * and has libyuv fill it from the input or from the current planes. Only when libyuv succeeds does
 * adopt swap the new planes in, so a rejected or failed call leaves the old picture untouched.
 * Readers pass plane widths as strides because the planes are packed, and every method checks for
 * an empty bitmap (width zero) before touching the planes.
 */
#include "yuv_bitmap.h"

#include <libyuv/compare.h>
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include <utility>

#include "yuvbitmap/interface.h"

namespace yuvbitmap {

namespace {

// Gives the bytes one exported pixel takes. A result of 0 marks an unknown format, and row_size
// and export_to both treat that as a rejection.
int bytes_per_pixel(std::int32_t format) {
  switch (format) {
    case bgra32:
    case rgba32:
    case argb32:
      return 4;
    case rgb565:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// Bounds each side to 1..kMaxSide. With 16384 the Y plane is at most 268,435,456 bytes and a
// 32-bit export row at most 65,536 bytes.
bool yuv_bitmap_t::valid_size(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Allocates one block for all three planes. For 5x3, Y takes 15 bytes and U and V take 3x2 = 6
// bytes each: 27 bytes in all, with U starting at 15 and V at 21.
yuv_bitmap_t::planes_t yuv_bitmap_t::make_planes(std::int32_t width, std::int32_t height) {
  planes_t planes;
  planes.width = width;
  planes.height = height;
  planes.bytes.resize(planes.v_offset() + std::size_t(chroma(width)) * std::size_t(chroma(height)));
  return planes;
}

// Replaces the current picture only once the new planes are complete; the previous buffer is
// released here.
void yuv_bitmap_t::adopt(planes_t&& planes) { planes_ = std::move(planes); }

void yuv_bitmap_t::clear() { planes_ = planes_t{}; }

bool yuv_bitmap_t::load_i420(std::int32_t width, std::int32_t height, const std::uint8_t* y,
                             const std::uint8_t* u, const std::uint8_t* v, std::int32_t y_stride,
                             std::int32_t uv_stride) {
  if (!valid_size(width, height) || !y || !u || !v) return false;
  // Strides are checked against the row widths before anything is allocated. For width 5 the
  // chroma rows need at least 3 bytes.
  if (y_stride < width || uv_stride < chroma(width)) return false;
  planes_t planes = make_planes(width, height);
  const int cw = chroma(width);
  // A nonzero libyuv result returns early, so the half-built planes are dropped and the old
  // picture stays.
  if (libyuv::I420Copy(y, y_stride, u, uv_stride, v, uv_stride, planes.y(), width, planes.u(), cw,
                       planes.v(), cw, width, height) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

bool yuv_bitmap_t::load_nv12(std::int32_t width, std::int32_t height, const std::uint8_t* y,
                             const std::uint8_t* uv, std::int32_t y_stride,
                             std::int32_t uv_stride) {
  if (!valid_size(width, height) || !y || !uv) return false;
  // The interleaved chroma row holds a U byte and a V byte per chroma column. Width 5 gives 3
  // columns, so uv_stride must be at least 6.
  if (y_stride < width || uv_stride < 2 * chroma(width)) return false;
  planes_t planes = make_planes(width, height);
  const int cw = chroma(width);
  if (libyuv::NV12ToI420(y, y_stride, uv, uv_stride, planes.y(), width, planes.u(), cw, planes.v(),
                         cw, width, height) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

bool yuv_bitmap_t::load_argb(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                             std::int32_t stride) {
  // Each input pixel takes four bytes, so the stride must reach 4 * width.
  if (!valid_size(width, height) || !pixels || stride < 4 * width) return false;
  planes_t planes = make_planes(width, height);
  const int cw = chroma(width);
  if (libyuv::ARGBToI420(pixels, stride, planes.y(), width, planes.u(), cw, planes.v(), cw, width,
                         height) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

bool yuv_bitmap_t::copy_from(const yuv_bitmap_t& source) {
  // Copying onto itself changes nothing and succeeds only when there is a picture to keep.
  if (&source == this) return !empty();
  // An empty source is refused rather than emptying this bitmap.
  if (source.empty()) return false;
  planes_ = source.planes_;
  return true;
}

bool yuv_bitmap_t::scale_from(const yuv_bitmap_t& source, std::int32_t width,
                              std::int32_t height) {
  if (source.empty() || !valid_size(width, height)) return false;
  planes_t planes = make_planes(width, height);
  const int scw = chroma(source.width()), cw = chroma(width);
  // The source is read with its packed strides: its width for Y, and the chroma of its width for U
  // and V.
  if (libyuv::I420Scale(source.planes_.y(), source.width(), source.planes_.u(), scw,
                        source.planes_.v(), scw, source.width(), source.height(), planes.y(),
                        width, planes.u(), cw, planes.v(), cw, width, height,
                        libyuv::kFilterBox) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

bool yuv_bitmap_t::rotate(std::int32_t degrees) {
  if (empty()) return false;
  libyuv::RotationMode mode;
  switch (degrees) {
    case 0:
      // Zero degrees succeeds at once and leaves the planes as they are.
      return true;
    case 90:
      mode = libyuv::kRotate90;
      break;
    case 180:
      mode = libyuv::kRotate180;
      break;
    case 270:
      mode = libyuv::kRotate270;
      break;
    default:
      return false;
  }
  // 90 and 270 swap the sides. A 5x3 picture becomes 3x5, so the source chroma rows are 3 wide and
  // the destination rows are 2 wide.
  const bool turned = degrees != 180;
  planes_t planes = make_planes(turned ? height() : width(), turned ? width() : height());
  const int scw = chroma(width()), cw = chroma(planes.width);
  // Reads the current planes into a separate buffer, so the source and destination of the rotation
  // never overlap.
  if (libyuv::I420Rotate(planes_.y(), width(), planes_.u(), scw, planes_.v(), scw, planes.y(),
                         planes.width, planes.u(), cw, planes.v(), cw, width(), height(),
                         mode) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

bool yuv_bitmap_t::mirror() {
  if (empty()) return false;
  planes_t planes = make_planes(width(), height());
  const int cw = chroma(width());
  // Mirroring keeps the size, so one chroma width serves as both the source and the destination
  // stride.
  if (libyuv::I420Mirror(planes_.y(), width(), planes_.u(), cw, planes_.v(), cw, planes.y(),
                         width(), planes.u(), cw, planes.v(), cw, width(), height()) != 0) {
    return false;
  }
  adopt(std::move(planes));
  return true;
}

const std::uint8_t* yuv_bitmap_t::plane(std::int32_t index) const {
  if (empty()) return nullptr;
  switch (index) {
    case 0:
      return planes_.y();
    case 1:
      return planes_.u();
    case 2:
      return planes_.v();
    default:
      return nullptr;
  }
}

std::int32_t yuv_bitmap_t::stride(std::int32_t index) const {
  // Because the planes are packed, a plane's stride equals its width. An index outside 0..2 gives
  // 0, as an empty bitmap does.
  if (empty() || index < 0 || index > 2) return 0;
  return index == 0 ? width() : chroma(width());
}

std::int32_t yuv_bitmap_t::row_size(std::int32_t format) const {
  const int bytes = bytes_per_pixel(format);
  if (empty() || bytes == 0) return 0;
  // Rounds up to a multiple of 4. rgb565 at width 5 is 10 bytes and becomes 12; bgra32 at width 5
  // is 20 bytes and stays 20.
  return (bytes * width() + 3) / 4 * 4;
}

double yuv_bitmap_t::psnr(const yuv_bitmap_t& other) const {
  // Only pictures of the same size are compared, so both sides can use this bitmap's packed
  // strides.
  if (empty() || other.empty() || width() != other.width() || height() != other.height()) {
    return -1.0;
  }
  const int cw = chroma(width());
  return libyuv::I420Psnr(planes_.y(), width(), planes_.u(), cw, planes_.v(), cw,
                          other.planes_.y(), width(), other.planes_.u(), cw, other.planes_.v(), cw,
                          width(), height());
}

bool yuv_bitmap_t::export_to(void* destination, std::int32_t row_size, std::int32_t format,
                             std::uint8_t flag) const {
  const int bytes = bytes_per_pixel(format);
  // row_size only has to hold one row of pixels. It is passed to libyuv as the destination stride,
  // so any bytes past the pixels in a row are left unwritten.
  if (empty() || !destination || bytes == 0 || row_size < bytes * width()) return false;
  auto* dst = static_cast<std::uint8_t*>(destination);
  // libyuv writes the rows bottom up when it is given a negative height.
  const int rows = (flag & kFlagBottomUp) ? -height() : height();
  const int cw = chroma(width());
  const auto* y = planes_.y();
  const auto* u = planes_.u();
  const auto* v = planes_.v();
  // Stays -1 unless a conversion runs, so a format that matches no case reads as a failure.
  int result = -1;
  switch (format) {
    case bgra32:  // libyuv's "ARGB" is a little-endian word: bytes B, G, R, A
      result = libyuv::I420ToARGB(y, width(), u, cw, v, cw, dst, row_size, width(), rows);
      break;
    case rgba32:  // "ABGR": bytes R, G, B, A
      result = libyuv::I420ToABGR(y, width(), u, cw, v, cw, dst, row_size, width(), rows);
      break;
    case argb32:  // "BGRA": bytes A, R, G, B
      result = libyuv::I420ToBGRA(y, width(), u, cw, v, cw, dst, row_size, width(), rows);
      break;
    case rgb565:
      result = libyuv::I420ToRGB565(y, width(), u, cw, v, cw, dst, row_size, width(), rows);
      break;
    default:
      break;
  }
  return result == 0;
}

}  // namespace yuvbitmap
