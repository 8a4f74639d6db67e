// The capture in a process where no library registered "uid.impl.bitmap.yuv".
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/utility/media/capture_client.h"
#include "utility/components.h"

namespace {

TEST(LocalCaptureUnbound, WithoutTheBitmapTypeNothingIsWritten) {
  ASSERT_NE(captest::capture_type(), nullptr);
  // Precondition: no library in this process has registered the bitmap type.
  ASSERT_EQ(_bio_query_type_("uid.impl.bitmap.yuv"), nullptr);
  testsupport::TempDir dir;
  int some_object = 0;
  // The reference points at a plain int. With no bitmap type loaded, the capture returns
  // bad_argument and creates no file.
  const captest::BitmapRef ref{&some_object, 0};
  const auto path = dir / "shot.bmp";
  EXPECT_EQ(captest::capture(path.string().c_str(), &ref, 1), utility::status::bad_argument);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
