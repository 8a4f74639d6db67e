// "uid.impl.utility.local_capture" with the bitmap type loaded beside it: the BMP files it
// writes, byte for byte, and the captures it refuses.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <fstream>

#include "tests/companions/yuvbitmap/bitmap_client.h"
#include "tests/support/temp_dir.h"
#include "tests/utility/media/capture_client.h"
#include "tests/utility/media/recording_file.h"
#include "utility/media/bmp_format.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;
using captest::BitmapRef;
using rectest::Bytes;
using yuvtest::Bitmap;
using yuvtest::Picture;

// A picture whose every pixel differs from its neighbours in luma, and whose chroma is not grey.
Picture gradient(std::int32_t width, std::int32_t height) {
  // Starts from luma 16 with chroma 90 and 200, then sets each luma to 16 + (7x + 13·row) mod 220,
  // which stays within 16 to 235. For example, (1, 0) gives 23 and (0, 1) gives 29.
  Picture p = Picture::solid(width, height, 16, 90, 200);
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t x = 0; x < width; ++x) {
      p.set_luma(x, row, static_cast<std::uint8_t>(16 + (x * 7 + row * 13) % 220));
    }
  }
  return p;
}

struct Headers {
  utility::bmp::file_header file{};
  utility::bmp::info_header info{};
  std::uint32_t masks[3] = {};
};

Headers headers_of(const Bytes& bytes) {
  Headers h;
  std::memcpy(&h.file, bytes.data(), sizeof h.file);
  std::memcpy(&h.info, bytes.data() + sizeof h.file, sizeof h.info);
  // The three 16-bit masks follow a 14-byte file header and a 40-byte info header at offset 54, so
  // 54 + 12 = 66 bytes are needed to read them.
  if (bytes.size() >= 66) std::memcpy(h.masks, bytes.data() + 54, sizeof h.masks);
  return h;
}

TEST(LocalCapture, TheHostsListFileBringsTheCaptureAndTheBitmapType) {
  // Nothing is loaded by name here: the first load request reads the list file.
  _bio_load_lib_(nullptr);
  EXPECT_NE(_bio_query_type_("uid.impl.utility.local_capture"), nullptr);
  EXPECT_NE(_bio_query_type_(yuvbitmap::kUid), nullptr);
}

TEST(LocalCapture, WritesTheBmpOfEachFormat) {
  ASSERT_NE(yuvtest::bitmap_type(), nullptr);
  ASSERT_NE(captest::capture_type(), nullptr);
  struct Case {
    std::int32_t width, height, format;
    std::uint32_t file_size, pixel_offset, row_size;
    std::uint16_t bits;
    std::uint32_t compression;
  };
  // For 640x480 format 1, rows are 640·4 = 2560 bytes and the image is 2560·480 = 1228800 bytes
  // after a 54-byte header. For 3x2 format 4, 3·2 = 6 bytes are padded to 8 per row, and the
  // pixels start at 54 + 12 = 66. For 5x3 formats 2 and 3, the 108-byte V4 header puts the pixels
  // at 14 + 108 = 122, with 20·3 = 60 bytes of image.
  const Case cases[] = {
      {640, 480, 1, 54 + 1228800, 54, 2560, 32, 0},
      {3, 2, 4, 82, 66, 8, 16, 3},
      // R G B A and A R G B pixels: a V4 info header says where the channels lie.
      {5, 3, 2, 122 + 60, 122, 20, 32, 3},
      {5, 3, 3, 122 + 60, 122, 20, 32, 3},
      {4, 1, 4, 66 + 8, 66, 8, 16, 3},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                 std::to_string(c.format));
    Bitmap bmp;
    ASSERT_TRUE(bmp.load(gradient(c.width, c.height)));
    const BitmapRef ref{bmp.object(), 0};
    const auto path = dir / "shot.bmp";
    // The same path is reused in every case, and each file's size is checked afresh, so a capture
    // replaces an existing file.
    ASSERT_EQ(captest::capture(path.string().c_str(), &ref, c.format), status::ok);

    const Bytes bytes = rectest::file_bytes(path);
    ASSERT_EQ(bytes.size(), c.file_size);
    const Headers h = headers_of(bytes);
    EXPECT_EQ(+h.file.type, 0x4D42);
    EXPECT_EQ(+h.file.file_size, c.file_size);
    EXPECT_EQ(+h.file.reserved, 0u);
    EXPECT_EQ(+h.file.pixel_offset, c.pixel_offset);
    EXPECT_EQ(+h.info.size, c.format == 2 || c.format == 3 ? 108u : 40u);
    EXPECT_EQ(+h.info.width, c.width);
    // A negative height marks rows stored top to bottom in BMP.
    EXPECT_EQ(+h.info.height, -c.height);
    EXPECT_EQ(+h.info.planes, 1);
    EXPECT_EQ(+h.info.bits_per_pixel, c.bits);
    // Compression 3 is BMP bit-field layout, used by formats 2, 3 and 4. Format 1 uses 0, plain
    // RGB.
    EXPECT_EQ(+h.info.compression, c.compression);
    EXPECT_EQ(+h.info.image_size, c.row_size * std::uint32_t(c.height));
    EXPECT_EQ(+h.info.x_pixels_per_metre, 0);
    EXPECT_EQ(+h.info.y_pixels_per_metre, 0);
    EXPECT_EQ(+h.info.colours_used, 0u);
    EXPECT_EQ(+h.info.colours_important, 0u);
    if (c.format == 4) {
      // 5-6-5 red, green and blue masks for the 16-bit format.
      EXPECT_EQ(h.masks[0], 0xF800u);
      EXPECT_EQ(h.masks[1], 0x07E0u);
      EXPECT_EQ(h.masks[2], 0x001Fu);
    }
    // The pixels are the bitmap's own export in rows of the file's row size.
    Bytes expected(std::size_t(c.row_size) * std::size_t(c.height), 0);
    // Exports the same picture in the same format with the file's row size as stride; 1 means the
    // export succeeded.
    ASSERT_EQ(bmp.call<std::uint8_t>(yuvbitmap::bitmap_export, static_cast<void*>(expected.data()),
                                     std::int32_t(c.row_size), c.format, std::uint8_t{0}),
              1);
    // expected starts zero-filled, so any row padding the export leaves untouched must also be
    // zero in the file.
    EXPECT_TRUE(Bytes(bytes.begin() + c.pixel_offset, bytes.end()) == expected);
  }
}

// What other readers make of the files: ffmpeg decodes the picture of every 32-bit format to
// the same colours, whatever the byte order of its pixels.
TEST(LocalCapture, EveryThirtyTwoBitFormatShowsTheSameColoursInAnotherReader) {
#ifdef _WIN32
  GTEST_SKIP() << "needs the real ffmpeg";
#else
  // Skipped where no ffmpeg can be run from the shell.
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  ASSERT_NE(yuvtest::bitmap_type(), nullptr);
  ASSERT_NE(captest::capture_type(), nullptr);
  testsupport::TempDir dir;
  Bitmap bmp;
  ASSERT_TRUE(bmp.load(gradient(16, 8)));
  const BitmapRef ref{bmp.object(), 0};
  std::vector<Bytes> decoded;
  for (const std::int32_t format : {1, 2, 3}) {
    const auto picture = dir / ("shot" + std::to_string(format) + ".bmp");
    const auto raw = dir / ("shot" + std::to_string(format) + ".rgb");
    ASSERT_EQ(captest::capture(picture.string().c_str(), &ref, format), status::ok);
    // Paths are single-quoted for the shell, and the output is 3 bytes per pixel, red, green,
    // blue.
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + picture.string() +
                                "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << format;
    decoded.push_back(rectest::file_bytes(raw));
    // 16 · 8 pixels · 3 bytes = 384.
    ASSERT_EQ(decoded.back().size(), 16u * 8u * 3u) << format;
  }
  // Formats 2 and 3 are compared with format 1's decoded colours.
  EXPECT_TRUE(decoded[1] == decoded[0]) << "R G B A";
  EXPECT_TRUE(decoded[2] == decoded[0]) << "A R G B";
#endif
}

TEST(LocalCapture, RefusedCapturesLeaveNoFileAndTouchNoneThatExists) {
  Bitmap bmp, empty;
  ASSERT_TRUE(bmp.load(gradient(8, 8)));
  // empty is never loaded, which the cases below describe as a bitmap of height 0.
  const BitmapRef ref{bmp.object(), 0}, empty_ref{empty.object(), 0}, null_object{nullptr, 0};
  testsupport::TempDir dir;
  const auto existing = dir / "kept.bmp";
  {
    std::ofstream out(existing, std::ios::binary);
    out << "kept";
  }

  struct Case {
    const char* name;
    std::filesystem::path path;
    const BitmapRef* ref;
    std::int32_t format;
    std::int32_t status;
  };
  // Formats 1 to 4 are accepted here; 0, 5 and 7 are refused. A missing folder is the one case
  // reported as cannot_create.
  const Case cases[] = {
      {"format 0", dir / "a.bmp", &ref, 0, status::bad_argument},
      {"format 5", dir / "a.bmp", &ref, 5, status::bad_argument},
      {"null bitmap reference", dir / "a.bmp", nullptr, 1, status::bad_argument},
      {"null bitmap object", dir / "a.bmp", &null_object, 1, status::bad_argument},
      {"a bitmap of height 0", dir / "a.bmp", &empty_ref, 1, status::bad_argument},
      {"a folder that does not exist", dir / "none" / "a.bmp", &ref, 1, status::cannot_create},
      {"an existing file, bad format", existing, &ref, 7, status::bad_argument},
      {"an existing file, empty bitmap", existing, &empty_ref, 4, status::bad_argument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(captest::capture(c.path.string().c_str(), c.ref, c.format), c.status);
    // The existing file is checked by content after the loop instead of by absence.
    if (c.path != existing) {
      EXPECT_FALSE(std::filesystem::exists(c.path));
    }
  }
  // Neither refused capture aimed at kept.bmp changed its four bytes.
  EXPECT_EQ(rectest::file_bytes(existing), (Bytes{'k', 'e', 'p', 't'}));
  // A null path is refused as well.
  EXPECT_EQ(captest::capture(nullptr, &ref, 1), status::bad_argument);
}

}  // namespace
