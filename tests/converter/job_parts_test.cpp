#include <gtest/gtest.h>

#include "converter/core/file_list.h"
#include "converter/core/job_texts.h"
#include "converter/core/marker_line.h"
#include "converter/core/tool_exit_watcher.h"

namespace {

TEST(JobTexts, TimeStampHasFourDigitMilliseconds) {
  EXPECT_EQ(job_texts::time_stamp({2026, 1, 2, 10, 11, 12, 123}), L"2026-01-02 10:11:12.0123");
  EXPECT_EQ(job_texts::time_stamp({2026, 12, 31, 0, 0, 0, 0}), L"2026-12-31 00:00:00.0000");
}

TEST(JobTexts, ActivityIsOneToThreeDots) {
  EXPECT_EQ(job_texts::activity(0), L"．");
  EXPECT_EQ(job_texts::activity(1), L"．．");
  EXPECT_EQ(job_texts::activity(5), L"．．．");
  EXPECT_EQ(job_texts::activity(6), L"．");
}

TEST(JobTexts, StillConvertingLine) {
  const std::wstring line = job_texts::still_converting(L"cam1", 120);
  EXPECT_EQ(line.substr(24), L"转码任务[cam1]已转码 120 S ... ");
}

// The line falls due on whole periods and names the period's mark, however late the tick.
TEST(ToolExitWatcher, StillConvertingLineFallsOnWholePeriods) {
  using namespace std::chrono;
  struct Case {
    milliseconds age;
    long long logged_before;
    std::optional<long long> seconds;
    long long logged_after;
  };
  const Case cases[] = {
      {59'990ms, 0, std::nullopt, 0},
      {60'000ms, 0, 60, 1},
      {61'020ms, 0, 60, 1},  // a late tick still says 60 S
      {61'020ms, 1, std::nullopt, 1},
      {121'500ms, 1, 120, 2},
      {185'000ms, 1, 180, 3},  // a tick that slept past a whole period logs the latest once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age.count());
    long long logged = c.logged_before;
    EXPECT_EQ(still_converting_seconds(c.age, 60s, logged), c.seconds);
    EXPECT_EQ(logged, c.logged_after);
  }
}

TEST(MarkerLine, ParsesProgressErrorAndOtherLines) {
  struct Case {
    const char* line;
    MarkerLine::Kind kind;
    const wchar_t* name;
    const wchar_t* value;
    const wchar_t* message;
  };
  using K = MarkerLine::Kind;
  const Case cases[] = {
      {"@@[cv]+cam1>##<any text Progress:45\r\n", K::progress, L"cam1", L"45", L""},
      {"@@[cv]+cam1>##<Progress:100\r\n", K::progress, L"cam1", L"100", L""},
      {"@@[cv]+cam1>##<Progress:7\n", K::progress, L"cam1", L"7", L""},  // no CR: nothing else is cut
      {"@@[cv]-disk full\r\n", K::error, L"", L"", L"disk full\r\n"},
      {"@@[cv]+cam1Progress:45\r\n", K::other, L"", L"", L""},
      {"@@[cv]+cam1>##<45\r\n", K::other, L"", L"", L""},
      {"frame 12 written\r\n", K::other, L"", L"", L""},
      {"@@[cv]\r\n", K::other, L"", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const MarkerLine marker = parse_marker_line(c.line);
    EXPECT_EQ(marker.kind, c.kind);
    EXPECT_EQ(marker.name, c.name);
    EXPECT_EQ(marker.value, c.value);
    EXPECT_EQ(marker.message, c.message);
  }
}

#ifdef _WIN32
constexpr const wchar_t* kA = L"D:\\a\\x.rkv";
constexpr const wchar_t* kB = L"E:\\b\\X.RKV";
constexpr const wchar_t* kDirA = L"D:\\a\\";
#else
constexpr const wchar_t* kA = L"/d/a/x.rkv";
constexpr const wchar_t* kB = L"/e/b/X.RKV";
constexpr const wchar_t* kDirA = L"/d/a/";
#endif

TEST(FileList, SameFileNameIgnoringCaseIsAddedOnce) {
  FileList list;
  EXPECT_TRUE(list.add(kA));
  EXPECT_FALSE(list.add(kA));
  EXPECT_FALSE(list.add(kB));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).name, L"x.rkv");
  EXPECT_EQ(list.row(0).status, L"×");
  EXPECT_EQ(list.row(0).directory, kDirA);
}

TEST(FileList, ProgressMatchesTheNameUpToDotRkvCaseSensitively) {
  FileList upper;
  upper.add(std::wstring(kDirA) + L"CAM1.RKV");
  EXPECT_EQ(upper.apply_progress(L"cam1", L"45"), std::nullopt);
  EXPECT_EQ(upper.row(0).status, L"×");

  FileList lower;
  lower.add(std::wstring(kDirA) + L"other.rkv");
  lower.add(std::wstring(kDirA) + L"cam1.rkv");
  EXPECT_EQ(lower.apply_progress(L"cam1", L"45"), 1u);
  EXPECT_EQ(lower.row(1).status, L"45");
  EXPECT_EQ(lower.apply_progress(L"cam9", L"45"), std::nullopt);
}

}  // namespace
