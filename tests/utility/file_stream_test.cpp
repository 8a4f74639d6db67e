#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "utility/file_reader.h"
#include "utility/file_writer.h"

namespace {

class FileStreams : public testing::Test {
 protected:
  // The narrow text a host would pass for a path: the user's code page on Windows, UTF-8
  // elsewhere. The name holds a letter beyond ASCII.
  std::string narrow(const wchar_t* name) {
    return platform::ansi_from_wide(platform::wide_from_path(dir_ / platform::path_from_wide(name)));
  }
  testsupport::TempDir dir_;
};

TEST_F(FileStreams, WriterAndReaderAgreeOnBytesPositionsAndSize) {
  const std::string path = narrow(L"caf\u00e9.rkv");
  {
    utility::CFileWriter writer;
    ASSERT_TRUE(writer.open(path.c_str()));
    EXPECT_TRUE(writer.write("0123456789", 10));
    EXPECT_EQ(writer.tell(), 10);
    EXPECT_TRUE(writer.seek(0, 2));
    EXPECT_TRUE(writer.seek(0, 4));
    EXPECT_TRUE(writer.write("AB", 2));  // over "45"
    EXPECT_TRUE(writer.close());
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / platform::path_from_wide(L"caf\u00e9.rkv")));

  utility::CFileReader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  reader.seek(0, 5);
  EXPECT_EQ(reader.size(), 10);  // and back at the beginning
  char buffer[16] = {};
  std::size_t count = 0;
  ASSERT_TRUE(reader.read(buffer, 4, count));
  EXPECT_EQ(std::string(buffer, count), "0123");
  reader.seek(1, 1);
  ASSERT_TRUE(reader.read(buffer, 3, count));
  EXPECT_EQ(std::string(buffer, count), "B67");
  reader.seek(2, -2);
  // The end of the file is no failure: the count tells how much there was.
  ASSERT_TRUE(reader.read(buffer, 16, count));
  EXPECT_EQ(std::string(buffer, count), "89");
  ASSERT_TRUE(reader.read(buffer, 16, count));
  EXPECT_EQ(count, 0u);
  // A seek after the end was met reads again.
  reader.seek(0, 0);
  ASSERT_TRUE(reader.read(buffer, 2, count));
  EXPECT_EQ(std::string(buffer, count), "01");
}

TEST_F(FileStreams, WriterEmptiesAnExistingFile) {
  const std::string path = narrow(L"again.bin");
  for (const char* text : {"a longer first text", "short"}) {
    utility::CFileWriter writer;
    ASSERT_TRUE(writer.open(path.c_str()));
    ASSERT_TRUE(writer.write(text, std::strlen(text)));
    ASSERT_TRUE(writer.close());
  }
  utility::CFileReader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  EXPECT_EQ(reader.size(), 5);
}

TEST_F(FileStreams, MissingFilesAndNullPathsDoNotOpen) {
  utility::CFileReader reader;
  EXPECT_FALSE(reader.open(narrow(L"missing.rkv").c_str()));
  EXPECT_FALSE(reader.is_open());
  EXPECT_FALSE(reader.open(nullptr));
  std::size_t count = 1;
  char byte = 0;
  EXPECT_FALSE(reader.read(&byte, 1, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(reader.size(), 0);

  utility::CFileWriter writer;
  EXPECT_FALSE(writer.open(narrow(L"no folder/out.rkv").c_str()));
  EXPECT_FALSE(writer.write("x", 1));
  EXPECT_FALSE(writer.close());
}

// A recording that is still being written can be read at the same time.
TEST_F(FileStreams, ReaderSharesTheFileWithAWriter) {
  const std::string path = narrow(L"live.rkv");
  utility::CFileWriter writer;
  ASSERT_TRUE(writer.open(path.c_str()));
  ASSERT_TRUE(writer.write("live", 4));
  writer.seek(1, 0);  // flushes on the way
  utility::CFileReader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  EXPECT_EQ(reader.size(), 4);
  EXPECT_TRUE(writer.close());
}

}  // namespace
