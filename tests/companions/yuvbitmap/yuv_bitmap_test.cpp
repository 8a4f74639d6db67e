// "uid.impl.bitmap.yuv" as a host sees it: loaded by library name, every call through the
// type's table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/companions/yuvbitmap/bitmap_client.h"

namespace {

using yuvbitmap::format;
using yuvtest::Bitmap;
using yuvtest::Picture;

// Channels are held as int, so decoded values and tolerances compare as plain numbers with no
// 8-bit wrap.
struct Rgb {
  int r, g, b;
};

// BT.601 limited range: the YUV of a few colours and the RGB they must come back as.
struct ColourCase {
  const char* name;
  std::uint8_t y, u, v;
  Rgb rgb;
};
// Each row becomes a solid 6 x 4 picture in the export test, and its expected RGB is checked
// within a tolerance, not exactly.
const ColourCase kColours[] = {
    {"black", 16, 128, 128, {0, 0, 0}},     {"white", 235, 128, 128, {255, 255, 255}},
    {"red", 81, 90, 240, {255, 0, 0}},      {"green", 145, 54, 34, {0, 255, 0}},
    {"blue", 41, 240, 110, {0, 0, 255}},    {"grey", 126, 128, 128, {128, 128, 128}},
};

// The colour of the first pixel of an export, decoded by the format's documented byte order.
Rgb first_pixel(const std::vector<std::uint8_t>& px, std::int32_t fmt, int* alpha) {
  // The bgra32, rgba32 and argb32 cases differ only in which byte offsets hold the alpha and each
  // colour channel.
  switch (fmt) {
    case format::bgra32:
      *alpha = px[3];
      return {px[2], px[1], px[0]};
    case format::rgba32:
      *alpha = px[3];
      return {px[0], px[1], px[2]};
    case format::argb32:
      *alpha = px[0];
      return {px[1], px[2], px[3]};
    default: {
      // Any other format is read as a little-endian RGB 565 word, low byte first; for example a
      // 5-bit red of 16 widens to 16 * 255 / 31 = 131.
      const int word = px[0] | (px[1] << 8);
      *alpha = 255;
      // Widen the 5- and 6-bit channels back to 8 bits.
      return {(word >> 11) * 255 / 31, ((word >> 5) & 63) * 255 / 63, (word & 31) * 255 / 31};
    }
  }
}

// A fresh object that has never been loaded must already exist and report a 0 x 0 size.
TEST(YuvBitmap, TypeIsRegisteredWhenTheLibraryLoads) {
  ASSERT_NE(yuvtest::bitmap_type(), nullptr);
  Bitmap bmp;
  ASSERT_NE(bmp.object(), nullptr);
  EXPECT_EQ(bmp.width(), 0);
  EXPECT_EQ(bmp.height(), 0);
}

TEST(YuvBitmap, ExportsEachColourInEachFormatsByteOrder) {
  for (const ColourCase& c : kColours) {
    Bitmap bmp;
    ASSERT_TRUE(bmp.load(Picture::solid(6, 4, c.y, c.u, c.v)));
    // Formats 1 to 4 are the ones an export accepts; 0 and 5 are refused further down.
    for (std::int32_t fmt : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(fmt));
      // pixels() sizes its buffer as the format's smallest row times the height, so an empty
      // result means the row size or the export failed.
      const auto px = bmp.pixels(fmt);
      ASSERT_FALSE(px.empty());
      int alpha = 0;
      const Rgb got = first_pixel(px, fmt, &alpha);
      // A 5-bit channel steps by about 8.2 after widening (255 / 31), so RGB 565 needs a looser
      // bound than the 32-bit formats.
      const int tolerance = fmt == format::rgb565 ? 9 : 4;
      EXPECT_NEAR(got.r, c.rgb.r, tolerance);
      EXPECT_NEAR(got.g, c.rgb.g, tolerance);
      EXPECT_NEAR(got.b, c.rgb.b, tolerance);
      // The 565 branch of first_pixel sets alpha to 255 itself, so this check only constrains the
      // three 32-bit formats.
      EXPECT_EQ(alpha, 255);
    }
  }
}

TEST(YuvBitmap, RowsRunTopFirstUnlessTheFlagAsksForBottomFirstAndPaddingIsLeftAlone) {
  // 3 x 2: a white top row over a black bottom row; RGB 565 rows of 6 bytes padded to 8.
  Picture p = Picture::solid(3, 2, 16, 128, 128);
  // Only luma is raised to 235 on row 0; the solid picture's chroma stays at the neutral 128, so
  // that row is white.
  for (int x = 0; x < 3; ++x) p.set_luma(x, 0, 235);
  Bitmap bmp;
  ASSERT_TRUE(bmp.load(p));
  for (std::uint8_t flag : {std::uint8_t{0}, yuvbitmap::kFlagBottomUp}) {
    // Two rows of 8 bytes, prefilled with 0xAB, so any byte the export writes outside the pixels
    // shows up.
    std::vector<std::uint8_t> out(16, 0xAB);
    ASSERT_EQ(bmp.call<std::uint8_t>(yuvbitmap::bitmap_export, static_cast<void*>(out.data()),
                                     std::int32_t{8}, std::int32_t{format::rgb565}, flag),
              1);
    // Each row's first pixel is read as a little-endian 565 word: row 0 starts at byte 0 and row 1
    // at byte 8.
    const std::uint16_t first = static_cast<std::uint16_t>(out[0] | (out[1] << 8));
    const std::uint16_t second = static_cast<std::uint16_t>(out[8] | (out[9] << 8));
    // With the bottom-up flag the white top row is written second, so the expected offsets swap.
    EXPECT_EQ(flag ? second : first, 0xFFFF) << "white row";
    EXPECT_EQ(flag ? first : second, 0x0000) << "black row";
    // Three pixels of 2 bytes fill bytes 0 to 5 of each 8-byte row, so bytes 6, 7, 14 and 15 are
    // padding.
    for (std::size_t pad : {6u, 7u, 14u, 15u}) EXPECT_EQ(out[pad], 0xAB) << pad;
  }
}

// Every case starts from a loaded 4 x 4 white picture; after each refused load that picture must
// still be the one held.
TEST(YuvBitmap, RefusesBadPicturesAndKeepsTheOneItHas) {
  const Picture good = Picture::solid(4, 4, 235, 128, 128);
  const Picture big = Picture::solid(2, 2, 16, 128, 128);
  struct Case {
    const char* name;
    std::int32_t width, height;
    bool null_plane;
    std::int32_t y_stride, uv_stride;
  };
  // Each case breaks one rule: a non-positive side, a side above kMaxSide, a null plane, a luma
  // stride below the width, or a chroma stride below the chroma width (2 for width 4).
  const Case cases[] = {
      {"zero width", 0, 2, false, 2, 1},
      {"negative height", 2, -2, false, 2, 1},
      {"too wide", yuvbitmap::kMaxSide + 1, 2, false, yuvbitmap::kMaxSide + 1, 8193},
      {"null plane", 2, 2, true, 2, 1},
      {"short luma stride", 2, 2, false, 1, 1},
      {"short chroma stride", 4, 2, false, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bmp;
    ASSERT_TRUE(bmp.load(good));
    EXPECT_EQ(bmp.call<std::uint8_t>(yuvbitmap::load_i420, c.width, c.height, big.y.data(),
                                     c.null_plane ? nullptr : big.u.data(), big.v.data(),
                                     c.y_stride, c.uv_stride),
              0);
    EXPECT_EQ(bmp.width(), 4);
    EXPECT_EQ(bmp.height(), 4);
    // Byte 0 of a BGRA export is the blue of the first pixel, near 255 only while the white
    // picture survives.
    EXPECT_NEAR(bmp.pixels(format::bgra32)[0], 255, 4);
  }
}

TEST(YuvBitmap, RefusesExportsItCannotFill) {
  // An object that was never loaded refuses to export even into an adequate buffer.
  Bitmap empty;
  std::vector<std::uint8_t> out(64);
  EXPECT_EQ(empty.call<std::uint8_t>(yuvbitmap::bitmap_export, static_cast<void*>(out.data()),
                                     std::int32_t{16}, std::int32_t{1}, std::uint8_t{0}),
            0);
  Bitmap bmp;
  ASSERT_TRUE(bmp.load(Picture::solid(4, 2, 16, 128, 128)));
  struct Case {
    const char* name;
    void* dst;
    std::int32_t row, fmt;
  };
  // A 4-pixel row needs 16 bytes in the 32-bit format 1 and 8 bytes in format 4, so 15 and 7 are
  // one byte short.
  const Case cases[] = {
      {"null destination", nullptr, 16, 1}, {"format 0", out.data(), 16, 0},
      {"format 5", out.data(), 16, 5},     {"row below 4 x width", out.data(), 15, 1},
      {"row below 2 x width", out.data(), 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bmp.call<std::uint8_t>(yuvbitmap::bitmap_export, c.dst, c.row, c.fmt,
                                     std::uint8_t{0}),
              0);
  }
  // An unknown format reports a row size of 0, which is also what makes pixels() return empty.
  EXPECT_EQ(bmp.call<std::int32_t>(yuvbitmap::bitmap_row_size, std::int32_t{5}), 0);
  // Format 4 at width 4 gives 8, which matches 2 bytes a pixel.
  EXPECT_EQ(bmp.call<std::int32_t>(yuvbitmap::bitmap_row_size, std::int32_t{4}), 8);
  // An empty object reports 0 even for a valid format.
  EXPECT_EQ(empty.call<std::int32_t>(yuvbitmap::bitmap_row_size, std::int32_t{1}), 0);
}

TEST(YuvBitmap, OtherLoadsGiveTheSamePicture) {
  // A picture with detail in every plane, loaded as I420, then as NV12 and from its own
  // 32-bit export.
  Picture p = Picture::solid(8, 6, 0, 0, 0);
  // The luma ramp 16 + 3i peaks at 157 for i = 47, and the chroma values stay between 106 and 155,
  // so no value wraps.
  for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = static_cast<std::uint8_t>(16 + i * 3);
  for (std::size_t i = 0; i < p.u.size(); ++i) {
    p.u[i] = static_cast<std::uint8_t>(100 + i * 5);
    p.v[i] = static_cast<std::uint8_t>(150 - i * 4);
  }
  Bitmap original;
  ASSERT_TRUE(original.load(p));

  // NV12 holds U and V interleaved in one plane, which is why its chroma stride passed below is
  // twice the chroma width, 8.
  std::vector<std::uint8_t> uv;
  for (std::size_t i = 0; i < p.u.size(); ++i) {
    uv.push_back(p.u[i]);
    uv.push_back(p.v[i]);
  }
  Bitmap nv12;
  ASSERT_EQ(nv12.call<std::uint8_t>(yuvbitmap::load_nv12, p.width, p.height, p.y.data(),
                                    static_cast<const std::uint8_t*>(uv.data()), p.width,
                                    2 * p.cw()),
            1);
  // The test expects exactly 128.0, not infinity, when the two pictures are identical.
  EXPECT_EQ(nv12.call<double>(yuvbitmap::bitmap_psnr, static_cast<const void*>(original.object())),
            128.0);
  // After an NV12 load, planes 1 and 2 must match the I420 load's separate U and V planes byte for
  // byte, at stride 4 over 3 rows.
  for (std::int32_t plane : {0, 1, 2}) {
    const auto* a = original.call<const std::uint8_t*>(yuvbitmap::bitmap_plane, plane);
    const auto* b = nv12.call<const std::uint8_t*>(yuvbitmap::bitmap_plane, plane);
    const std::int32_t stride = nv12.call<std::int32_t>(yuvbitmap::bitmap_stride, plane);
    EXPECT_EQ(stride, plane == 0 ? 8 : 4);
    // Both objects are compared over the NV12 object's stride, so this relies on the two objects
    // using the same strides.
    EXPECT_EQ(std::memcmp(a, b, std::size_t(stride) * (plane == 0 ? 6u : 3u)), 0) << plane;
  }

  // Going through BGRA and back loses precision, so this load is only required to be close to the
  // original, with PSNR above 35.
  const auto bgra = original.pixels(format::bgra32);
  Bitmap from_rgb;
  ASSERT_EQ(from_rgb.call<std::uint8_t>(yuvbitmap::load_argb, p.width, p.height,
                                        static_cast<const std::uint8_t*>(bgra.data()),
                                        std::int32_t{4 * p.width}),
            1);
  EXPECT_GT(from_rgb.call<double>(yuvbitmap::bitmap_psnr,
                                  static_cast<const void*>(original.object())),
            35.0);

  Bitmap copy;
  ASSERT_EQ(copy.call<std::uint8_t>(yuvbitmap::bitmap_copy,
                                    static_cast<const void*>(original.object())),
            1);
  // A copy must export the same BGRA bytes as its source.
  EXPECT_EQ(copy.pixels(format::bgra32), bgra);
  // After a clear the size is 0, plane 0 is null, and PSNR against a loaded picture reports -1.
  copy.call<void>(yuvbitmap::bitmap_clear);
  EXPECT_EQ(copy.width(), 0);
  EXPECT_EQ(copy.call<const std::uint8_t*>(yuvbitmap::bitmap_plane, std::int32_t{0}), nullptr);
  EXPECT_EQ(copy.call<double>(yuvbitmap::bitmap_psnr, static_cast<const void*>(original.object())),
            -1.0);
}

// A white left column on black: where it lands tells the geometry of each transform.
TEST(YuvBitmap, RotateMirrorAndScaleMoveThePixelsWhereTheyBelong) {
  Picture p = Picture::solid(4, 2, 16, 128, 128);
  p.set_luma(0, 0, 235);
  p.set_luma(0, 1, 235);
  // BGRA offset is (row * width + x) * 4; white means B, G and R all above 200, while black luma
  // 16 gives values near 0. at() throws when the point lies outside the export.
  auto white_at = [](const Bitmap& b, std::int32_t x, std::int32_t row) {
    const auto px = b.pixels(format::bgra32);
    const std::size_t at = (std::size_t(row) * std::size_t(b.width()) + std::size_t(x)) * 4;
    return px.at(at) > 200 && px.at(at + 1) > 200 && px.at(at + 2) > 200;
  };
  {
    Bitmap b;
    ASSERT_TRUE(b.load(p));
    // A 90 rotation of the 4 x 2 picture gives 2 x 4, and its left column becomes the top row, as
    // a clockwise quarter turn does.
    ASSERT_EQ(b.call<std::uint8_t>(yuvbitmap::bitmap_rotate, std::int32_t{90}), 1);
    EXPECT_EQ(b.width(), 2);
    EXPECT_EQ(b.height(), 4);
    EXPECT_TRUE(white_at(b, 0, 0) && white_at(b, 1, 0)) << "left column turns into the top row";
    EXPECT_FALSE(white_at(b, 0, 3));
    // An angle that is not a quarter turn is refused, and the size stays 2 wide.
    EXPECT_EQ(b.call<std::uint8_t>(yuvbitmap::bitmap_rotate, std::int32_t{45}), 0);
    EXPECT_EQ(b.width(), 2);
  }
  {
    Bitmap b;
    ASSERT_TRUE(b.load(p));
    // A mirror moves the white column from x = 0 to x = 3 on the same row.
    ASSERT_EQ(b.call<std::uint8_t>(yuvbitmap::bitmap_mirror), 1);
    EXPECT_TRUE(white_at(b, 3, 0));
    EXPECT_FALSE(white_at(b, 0, 0));
  }
  {
    Bitmap source, b;
    ASSERT_TRUE(source.load(Picture::solid(8, 8, 235, 128, 128)));
    // Scaling an 8 x 8 white source to 3 x 5 must keep even the bottom-right pixel white.
    ASSERT_EQ(b.call<std::uint8_t>(yuvbitmap::bitmap_scale,
                                   static_cast<const void*>(source.object()), std::int32_t{3},
                                   std::int32_t{5}),
              1);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 5);
    EXPECT_TRUE(white_at(b, 2, 4));
    // A target width of 0 is refused.
    EXPECT_EQ(b.call<std::uint8_t>(yuvbitmap::bitmap_scale,
                                   static_cast<const void*>(source.object()), std::int32_t{0},
                                   std::int32_t{5}),
              0);
  }
}

}  // namespace
