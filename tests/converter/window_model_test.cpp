#include <gtest/gtest.h>

#include "converter/core/file_list.h"
#include "converter/core/log_list.h"
#include "converter/core/memory_panel.h"

namespace {

#ifdef _WIN32
#define ROOT_A L"D:\\a\\"
#define ROOT_B L"E:\\b\\"
#else
#define ROOT_A L"/mnt/d/a/"
#define ROOT_B L"/mnt/e/b/"
#endif

TEST(FileList, AddSplitsNameAndDirectoryAndMarksNotConverted) {
  FileList list;
  EXPECT_TRUE(list.add(ROOT_A L"cam1.rkv"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).name, L"cam1.rkv");
  EXPECT_EQ(list.row(0).directory, ROOT_A);
  EXPECT_EQ(list.row(0).status, L"×");
}

// Only the same file is listed once; recordings that share a name in different folders (the
// channels of one export) are all listed.
TEST(FileList, TheSameFileIsListedOnceAndNamesMayRepeatAcrossFolders) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    bool both;
  };
  const Case cases[] = {
      {ROOT_A L"x.rkv", ROOT_A L"x.rkv", false},          // the same recording twice
      {ROOT_A L"x.rkv", ROOT_A L"sub/../x.rkv", false},   // the same file by another path
#ifdef _WIN32
      {ROOT_A L"x.rkv", ROOT_A L"X.RKV", false},          // Windows names ignore case
#endif
      {ROOT_A L"x.rkv", ROOT_B L"X.RKV", true},           // same name, other folder and case
      {ROOT_A L"0001.rkv", ROOT_B L"0001.rkv", true},     // two channels of one export
      {ROOT_A L"Äpfel.rkv", ROOT_B L"äPFEL.rkv", true},
      {ROOT_A L"x.rkv", ROOT_A L"x2.rkv", true},
      {ROOT_A L"录像.rkv", ROOT_A L"录像1.rkv", true},
  };
  for (const Case& c : cases) {
    FileList list;
    list.add(c.first);
    EXPECT_EQ(list.add(c.second), c.both) << c.second;
    EXPECT_EQ(list.size(), c.both ? 2u : 1u);
    EXPECT_EQ(list.row(0).directory, std::wstring(c.first).substr(0, std::wstring(ROOT_A).size()));
  }
}

TEST(FileList, ProgressGoesToTheFirstRowWhoseNameBeforeRkvMatches) {
  FileList list;
  list.add(ROOT_A L"CAM1.RKV");  // no ".rkv": compared as the empty text
  list.add(ROOT_A L"cam1.part2.rkv");
  list.add(ROOT_A L"cam1.rkv");
  list.add(ROOT_B L"cam1.rkv.bak.rkv");

  EXPECT_EQ(list.apply_progress(L"cam1", L"45"), std::optional<std::size_t>(2));
  EXPECT_EQ(list.row(2).status, L"45");
  EXPECT_EQ(list.row(0).status, L"×");
  EXPECT_EQ(list.row(1).status, L"×");

  EXPECT_EQ(list.apply_progress(L"CAM1", L"√"), std::nullopt);  // case-sensitive
  EXPECT_EQ(list.apply_progress(L"cam1.part2", L"√"), std::optional<std::size_t>(1));
  EXPECT_EQ(list.apply_progress(L"nobody", L"√"), std::nullopt);
  // The empty name matches the first row without ".rkv".
  EXPECT_EQ(list.apply_progress(L"", L"．"), std::optional<std::size_t>(0));
}

TEST(FileList, RemoveSelectedOrFirst) {
  FileList list;
  list.remove_selected_or_first(std::nullopt);  // empty: nothing happens
  EXPECT_EQ(list.size(), 0u);
  for (const wchar_t* name : {L"a.rkv", L"b.rkv", L"c.rkv"}) list.add(std::wstring(ROOT_A) + name);

  list.remove_selected_or_first(1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.row(1).name, L"c.rkv");
  list.remove_selected_or_first(std::nullopt);  // no selection: the first row goes
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).name, L"c.rkv");
  list.remove_selected_or_first(5);  // a stale selection removes nothing
  EXPECT_EQ(list.size(), 1u);
  list.clear();
  EXPECT_EQ(list.size(), 0u);
}

TEST(LogList, NewestLineFirst) {
  LogList log;
  log.add(L"first");
  log.add(L"second");
  log.add(L"third");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log.line(0), L"third");
  EXPECT_EQ(log.line(2), L"first");
}

TEST(MemoryPanel, FiguresFromFullByteCounts) {
  const MemoryPanelFigures figures = memory_panel_figures({17'179'869'184ull, 6'442'450'943ull, 63});
  EXPECT_EQ(figures.total_mb, 16384u);
  EXPECT_EQ(figures.available_mb, 6143u);  // rounded down
  EXPECT_EQ(figures.free_percent, 37u);

  const auto live = current_memory_panel_figures();
  ASSERT_TRUE(live.has_value());
  EXPECT_GT(live->total_mb, 0u);
  EXPECT_LE(live->available_mb, live->total_mb);
  EXPECT_LE(live->free_percent, 100u);
}

}  // namespace
