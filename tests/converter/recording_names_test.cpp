#include "converter/core/recording_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const wchar_t* path;
  const wchar_t* base;  // null: no extension
};

TEST(RecordingNames, BaseNameIsTheFileNameWithoutItsLastExtension) {
  const NameCase cases[] = {
      {L"/rec/cam1.rkv", L"cam1"},
      {L"/a.b/clip.rkv", L"clip"},
      {L"cam1.part2.rkv", L"cam1.part2"},
      {L"/rec/.rkv", L""},
      {L"/rec.d/noext", nullptr},  // the dot of a directory is not an extension
      {L"noext", nullptr},
#ifdef _WIN32
      {L"D:\\rec\\cam1.rkv", L"cam1"},
      {L"D:\\a.b\\clip.rkv", L"clip"},
      {L"D:\\a.b/clip.rkv", L"clip"},
      {L"D:\\a.b\\clip", nullptr},
#endif
  };
  for (const NameCase& c : cases) {
    const auto base = base_name_of(c.path);
    if (c.base == nullptr) {
      EXPECT_FALSE(base.has_value()) << c.path;
    } else {
      EXPECT_EQ(base.value_or(L"<none>"), c.base) << c.path;
    }
  }
}

TEST(RecordingNames, StreamAndAviPaths) {
  EXPECT_EQ(stream_file_path(L"/rec/cam1.rkv"), L"/rec/cam1.rkv.h265");
  EXPECT_EQ(avi_path(L"/rec/", L"cam1.part2.rkv"), L"/rec/cam1.avi");
  EXPECT_EQ(avi_path(L"D:\\rec\\", L"cam1.x.rkv"), L"D:\\rec\\cam1.avi");
  EXPECT_EQ(avi_path(L"/rec/", L"plain"), L"/rec/plain.avi");
}

}  // namespace
