#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(Files, WriteReadSizeAndSeekBeyondFourGigabyteOffsets) {
  testsupport::TempDir dir;
  const platform::Path path = dir / platform::path_from_wide(L"データ 1.bin");
  std::FILE* out = platform::open_for_writing(path);
  ASSERT_NE(out, nullptr);
  std::fputs("0123456789", out);
  std::fclose(out);

  std::FILE* in = platform::open_for_reading(path);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(platform::file_size(in), 10);
  EXPECT_EQ(platform::tell(in), 0);  // the size query keeps the position
  ASSERT_TRUE(platform::seek(in, 4, SEEK_SET));
  EXPECT_EQ(std::fgetc(in), '4');
  // 64-bit offsets: seeking past 4 GiB is allowed and reported exactly.
  ASSERT_TRUE(platform::seek(in, 5'000'000'000LL, SEEK_SET));
  EXPECT_EQ(platform::tell(in), 5'000'000'000LL);
  std::fclose(in);
}

TEST(Files, MissingFileAndDelete) {
  testsupport::TempDir dir;
  EXPECT_EQ(platform::open_for_reading(dir / "missing.rkv"), nullptr);
  EXPECT_TRUE(platform::delete_file(dir / "missing.rkv"));

  const platform::Path path = dir / "x.txt";
  std::fclose(platform::open_for_writing(path));
  EXPECT_TRUE(platform::delete_file(path));
  EXPECT_FALSE(std::filesystem::exists(path));
}

std::string content_of(const platform::Path& path) {
  std::FILE* in = platform::open_for_reading(path);
  if (!in) return "<missing>";
  std::string text;
  for (int c; (c = std::fgetc(in)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(in);
  return text;
}

void write_text(const platform::Path& path, const char* text) {
  std::FILE* out = platform::open_for_writing(path);
  ASSERT_NE(out, nullptr);
  std::fputs(text, out);
  std::fclose(out);
}

TEST(Files, ReplaceFilePutsTheNewFileInPlaceOfAnExistingOneOrANewName) {
  testsupport::TempDir dir;
  const platform::Path target = dir / platform::path_from_wide(L"名字 table.txt");
  const platform::Path fresh = dir / "table.txt.new";
  write_text(target, "old");
  write_text(fresh, "new content");
  ASSERT_TRUE(platform::replace_file(fresh, target));
  EXPECT_EQ(content_of(target), "new content");
  EXPECT_FALSE(std::filesystem::exists(fresh));

  const platform::Path absent = dir / "absent.txt";
  write_text(fresh, "first");
  ASSERT_TRUE(platform::replace_file(fresh, absent));
  EXPECT_EQ(content_of(absent), "first");
}

TEST(Files, ReplaceFileFromAMissingFileLeavesTheTargetAlone) {
  testsupport::TempDir dir;
  const platform::Path target = dir / "table.txt";
  write_text(target, "kept");
  EXPECT_FALSE(platform::replace_file(dir / "missing.new", target));
  EXPECT_EQ(content_of(target), "kept");
}

TEST(Files, WideTextAndPathAgree) {
  const std::wstring text = L"dir/转码 \"q\"/cam1.part2.rkv";
  EXPECT_EQ(platform::wide_from_path(platform::path_from_wide(text)), text);
}

TEST(Files, ExecutablePathNamesThisProgram) {
  const platform::Path self = platform::executable_path();
  EXPECT_TRUE(std::filesystem::exists(self)) << self.string();
  EXPECT_NE(self.filename().string().find("platform_tests"), std::string::npos);
}

}  // namespace
