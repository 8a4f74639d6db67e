/*
 * Tests the name rules for recordings and their outputs: the base name without the last extension,
 * the stream and AVI paths built from a recording, same-file comparison, and the OutputNames
 * registry. OutputNames gets every listed file up front. listed_file_hit then reports the listed
 * file that a row's AVI would overwrite, and claim_avi hands out AVI names one row at a time, so
 * each claim sees the names taken before it.
 */
#include "converter/core/recording_names.h"

#include <gtest/gtest.h>

#include "converter/core/output_names.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

// One expectation for base_name_of. A null base means it must return no value, while an empty
// string, as for "/rec/.rkv", means a value that is empty.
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
      // value_or makes a missing value fail with readable text rather than throw.
      EXPECT_EQ(base.value_or(L"<none>"), c.base) << c.path;
    }
  }
}

TEST(RecordingNames, StreamAndAviPaths) {
  EXPECT_EQ(stream_file_path(L"/rec/cam1.rkv"), L"/rec/cam1.rkv.h265");
  // avi_path keeps the name only up to its first dot, so "cam1.part2.rkv" gives "cam1.avi", while
  // base_name_of keeps "cam1.part2".
  EXPECT_EQ(avi_path(L"/rec/", L"cam1.part2.rkv"), L"/rec/cam1.avi");
  EXPECT_EQ(avi_path(L"D:\\rec\\", L"cam1.x.rkv"), L"D:\\rec\\cam1.avi");
  EXPECT_EQ(avi_path(L"/rec/", L"plain"), L"/rec/plain.avi");
}

TEST(RecordingNames, SameFile) {
  testsupport::TempDir dir;
  const std::wstring folder = platform::wide_from_path(dir.path());
  std::filesystem::create_directories(dir / "sub");
  { std::FILE* f = platform::open_for_writing(dir / "a.rkv"); ASSERT_NE(f, nullptr); std::fclose(f); }
  struct Case {
    std::wstring a, b;
    bool same;
  };
  // Existing files match through other spellings, case-blind on Windows only. A missing file still
  // matches its "./" spelling.
  const Case cases[] = {
      {folder + L"/a.rkv", folder + L"/a.rkv", true},
      {folder + L"/sub/../a.rkv", folder + L"/a.rkv", true},  // another spelling of an existing file
      {folder + L"/x.avi", folder + L"/./x.avi", true},       // not there: compared as text
      {folder + L"/x.avi", folder + L"/y.avi", false},
#ifdef _WIN32
      {folder + L"\\A.RKV", folder + L"/a.rkv", true},
      {folder + L"\\X.avi", folder + L"\\x.AVI", true},
#else
      {folder + L"/A.rkv", folder + L"/a.rkv", false},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << L" " << c.b;
}

TEST(OutputNames, RefusesRowsThatWouldTouchAListedRecording) {
  OutputNames names({L"/r/clip.avi", L"/r/cam1.avi", L"/r/cam1.x.rkv", L"/r/a.rkv", L"/r/a.rkv.h265", L"/r/n.rkv",
                     L"/r/n.rkv.txt"});
  // The row's own AVI would overwrite a listed file, so that file is returned.
  EXPECT_EQ(names.listed_file_hit(L"/r/", L"clip.avi"), L"/r/clip.avi");     // its own AVI
  EXPECT_EQ(names.listed_file_hit(L"/r/", L"cam1.x.rkv"), L"/r/cam1.avi");   // another row
  // The stream file takes a free name, and no ".txt" file is touched: neither is refused.
  EXPECT_EQ(names.listed_file_hit(L"/r/", L"a.rkv"), std::nullopt);
  EXPECT_EQ(names.listed_file_hit(L"/r/", L"n.rkv"), std::nullopt);
  EXPECT_EQ(names.listed_file_hit(L"/r/", L"a.rkv.h265"), std::nullopt);
  EXPECT_EQ(names.listed_file_hit(L"/other/", L"clip.avi.rkv"), std::nullopt);
}

TEST(OutputNames, LaterRowsOfOneJobGetNamesOfTheirOwn) {
  OutputNames names({L"/r/cam1.part2.avi"});
  // From these expectations: the first claim in a folder takes the short name. Once "cam1.avi" is
  // taken, the name keeps all but the last extension. A listed or claimed name gets " (2)", then "
  // (3)".
  EXPECT_EQ(names.claim_avi(L"/r/", L"cam1.part1.rkv"), L"/r/cam1.avi");
  // cam1.part2.avi is a listed file: the next free name after it.
  EXPECT_EQ(names.claim_avi(L"/r/", L"cam1.part2.rkv"), L"/r/cam1.part2 (2).avi");
  EXPECT_EQ(names.claim_avi(L"/r/", L"cam1.part3.rkv"), L"/r/cam1.part3.avi");
  EXPECT_EQ(names.claim_avi(L"/r/", L"cam1.part3.dat"), L"/r/cam1.part3 (2).avi");
  EXPECT_EQ(names.claim_avi(L"/r/", L"cam1.part3.bin"), L"/r/cam1.part3 (3).avi");
  EXPECT_EQ(names.claim_avi(L"/other/", L"cam1.rkv"), L"/other/cam1.avi");  // another folder is free
}

}  // namespace
