/*
 * Tests the platform file layer against real files in a fresh temporary folder per test. It covers
 * opening for writing, reading and in-place update, 64-bit size, seek and tell, deletion,
 * truncation under buffered writes, replacing one file by another, and gathered range writes after
 * buffered stdio bytes. Several names hold non-ASCII characters, so paths go through the wide-text
 * conversion the last tests check directly.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

TEST(Files, WriteReadSizeAndSeekBeyondFourGigabyteOffsets) {
  testsupport::TempDir dir;
  // The non-ASCII name makes opening go through the wide-path conversion.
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
  // Deleting a file that does not exist counts as success.
  EXPECT_TRUE(platform::delete_file(dir / "missing.rkv"));

  const platform::Path path = dir / "x.txt";
  // Opening for writing and closing at once leaves an empty file to delete.
  std::fclose(platform::open_for_writing(path));
  EXPECT_TRUE(platform::delete_file(path));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Files, UpdateInPlaceKeepsTheContentsAndTruncateCutsThem) {
  testsupport::TempDir dir;
  EXPECT_EQ(platform::open_for_update(dir / "missing.rkv"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.rkv")) << "update never creates";

  const platform::Path path = dir / "x.bin";
  std::FILE* out = platform::open_for_writing(path);
  ASSERT_EQ(std::fwrite("abcdefgh", 1, 8, out), 8u);
  std::fclose(out);

  std::FILE* file = platform::open_for_update(path);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite("AB", 1, 2, file), 2u);  // pending in the buffer when truncating
  // "AB" still sits in the stream's buffer, yet it must land before the cut. Traced: "abcdefgh"
  // becomes "ABcdefgh", truncating to 5 leaves "ABcde", and "XY" appended at the end gives the 7
  // bytes "ABcdeXY".
  ASSERT_TRUE(platform::truncate_file(file, 5));
  ASSERT_TRUE(platform::seek(file, 0, SEEK_END));
  ASSERT_EQ(std::fwrite("XY", 1, 2, file), 2u);
  std::fclose(file);

  std::FILE* in = platform::open_for_reading(path);
  char bytes[16] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, in), 7u);
  std::fclose(in);
  EXPECT_EQ(std::string(bytes, 7), "ABcdeXY");
}

std::string content_of(const platform::Path& path) {
  std::FILE* in = platform::open_for_reading(path);
  // Returns the marker "<missing>" when the file cannot be opened, so a comparison shows the
  // cause.
  if (!in) return "<missing>";
  std::string text;
  for (int c; (c = std::fgetc(in)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(in);
  return text;
}

void write_text(const platform::Path& path, const char* text) {
  std::FILE* out = platform::open_for_writing(path);
  // An ASSERT in this void helper only leaves the helper; the calling test goes on.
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
  // The new file is moved, not copied, so its old name is gone.
  EXPECT_FALSE(std::filesystem::exists(fresh));

  const platform::Path absent = dir / "absent.txt";
  write_text(fresh, "first");
  // The target need not exist: replacing then just gives the new file that name.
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

// Ranges go out after what the stream's buffer held, in order, empty ones skipped; more ranges
// than one gathering call takes are written in several.
TEST(Files, WriteRangesAppendsEveryRangeInOrderAfterTheBufferedBytes) {
  testsupport::TempDir dir;
  const platform::Path path = dir / "ranges.bin";
  std::FILE* out = platform::open_for_writing(path);
  ASSERT_NE(out, nullptr);
  std::fputs("head:", out);  // still in the stream's buffer
  std::vector<std::string> parts;
  // Every seventh part (k = 0, 7, … 2996) is empty, giving 429 empty ranges out of 3000 that must
  // add nothing.
  for (int k = 0; k < 3000; ++k) parts.push_back(k % 7 == 0 ? std::string() : std::to_string(k) + ",");
  // 3 << 20 is 3 MiB of 'x'.
  parts.push_back(std::string(3 << 20, 'x'));  // larger than one call may take at once
  std::vector<platform::ByteRange> ranges;
  std::string expected = "head:";
  for (const auto& part : parts) {
    ranges.push_back({part.data(), part.size()});
    expected += part;
  }
  ASSERT_TRUE(platform::write_ranges(out, ranges.data(), ranges.size()));
  std::fputs(":tail", out);
  ASSERT_EQ(std::fclose(out), 0);
  expected += ":tail";

  std::FILE* in = platform::open_for_reading(path);
  ASSERT_NE(in, nullptr);
  // Reading one byte more than expected lets a longer file show up as a size mismatch.
  std::string written(expected.size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), in));
  std::fclose(in);
  // Compared with EXPECT_TRUE and only the sizes printed, so a failure does not dump megabytes of
  // text.
  EXPECT_TRUE(written == expected) << "sizes " << written.size() << " and " << expected.size();
}

TEST(Files, WideTextAndPathAgree) {
  const std::wstring text = L"dir/转码 \"q\"/cam1.part2.rkv";
  // A name with non-ASCII characters, spaces, quotes and several dots must survive the round trip
  // unchanged.
  EXPECT_EQ(platform::wide_from_path(platform::path_from_wide(text)), text);
}

TEST(Files, ExecutablePathNamesThisProgram) {
  const platform::Path self = platform::executable_path();
  EXPECT_TRUE(std::filesystem::exists(self)) << self.string();
  // The file name must contain "platform_tests", the name of this test program.
  EXPECT_NE(self.filename().string().find("platform_tests"), std::string::npos);
}

}  // namespace
