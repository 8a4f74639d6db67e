/*
 * Checks how the NUL-separated result of a multi-select file chooser becomes full paths. A single
 * entry is already a full path. Several entries are a folder followed by names, which are joined
 * to it with a backslash unless the folder already ends in one, as "C:\" does.
 */
#include "converter/ui/win32/open_file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::wstring buffer;  // NULs included, ends with the double NUL
  std::vector<std::wstring> paths;
};

TEST(OpenFileNames, BufferBecomesFullPaths) {
  const std::vector<Case> cases = {
      {std::wstring(L"\0\0", 2), {}},
      {std::wstring(L"D:\\rec\\cam1.rkv\0\0", 17), {L"D:\\rec\\cam1.rkv"}},
      {std::wstring(L"D:\\rec\0cam1.rkv\0cam 2.rkv\0\0", 27), {L"D:\\rec\\cam1.rkv", L"D:\\rec\\cam 2.rkv"}},
      {std::wstring(L"C:\\\0a.rkv\0b.rkv\0\0", 17), {L"C:\\a.rkv", L"C:\\b.rkv"}},
      {std::wstring(L"E:\\录像\0前门.rkv\0后门.rkv\0\0", 21), {L"E:\\录像\\前门.rkv", L"E:\\录像\\后门.rkv"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths_from_open_file_names(c.buffer.c_str()), c.paths) << c.paths.size();
  }
}

}  // namespace
