#pragma once
// Test-side access to "uid.impl.bitmap.yuv" through nexa's registry, as a host reaches it: the
// library is loaded by name, the type bound by uid and every slot called through its table.
#include <nexa/nexa.h>

#include <cstdint>
#include <vector>

#include "yuvbitmap/interface.h"

namespace yuvtest {

inline vtbl_m* bitmap_type() {
  static vtbl_m* table = [] {
    _bio_load_lib_("yuvbitmap.dll");
    return _bio_query_type_(yuvbitmap::kUid);
  }();
  return table;
}

// A plain I420 picture made by a test.
struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> y, u, v;
  std::int32_t cw() const { return (width + 1) / 2; }
  std::int32_t ch() const { return (height + 1) / 2; }

  static Picture solid(std::int32_t width, std::int32_t height, std::uint8_t yy, std::uint8_t uu,
                       std::uint8_t vv) {
    Picture p;
    p.width = width;
    p.height = height;
    p.y.assign(std::size_t(width) * std::size_t(height), yy);
    p.u.assign(std::size_t(p.cw()) * std::size_t(p.ch()), uu);
    p.v.assign(p.u.size(), vv);
    return p;
  }
  // Luma of the pixel at (x, y); chroma stays neutral.
  void set_luma(std::int32_t x, std::int32_t row, std::uint8_t value) {
    y[std::size_t(row) * std::size_t(width) + std::size_t(x)] = value;
  }
};

class Bitmap {
 public:
  Bitmap() : object_(nexa::object_slots::create.of(object_table())()) {}
  ~Bitmap() { nexa::object_slots::release.of(object_table())(object_); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  void* object() const { return object_; }

  template <class R, class... A>
  R call(std::size_t k, A... args) const {
    return nexa::slot<R (*)(void*, A...)>(bitmap_type(), k)(object_, args...);
  }

  bool load(const Picture& p) const {
    return call<std::uint8_t>(yuvbitmap::load_i420, p.width, p.height, p.y.data(), p.u.data(),
                              p.v.data(), p.width, p.cw()) == 1;
  }
  std::int32_t width() const { return call<std::int32_t>(yuvbitmap::bitmap_width); }
  std::int32_t height() const { return call<std::int32_t>(yuvbitmap::bitmap_height); }
  // The picture exported in a format with the smallest row size, or empty on failure.
  std::vector<std::uint8_t> pixels(std::int32_t format, std::uint8_t flag = 0) const {
    const std::int32_t row = call<std::int32_t>(yuvbitmap::bitmap_row_size, format);
    std::vector<std::uint8_t> out(std::size_t(row) * std::size_t(height()));
    if (row == 0 ||
        call<std::uint8_t>(yuvbitmap::bitmap_export, static_cast<void*>(out.data()), row, format,
                           flag) != 1) {
      out.clear();
    }
    return out;
  }

 private:
  static vtbl_m* object_table() {
    return nexa::object_table_after(bitmap_type(), yuvbitmap::kSelfSlots);
  }
  void* object_;
};

}  // namespace yuvtest
