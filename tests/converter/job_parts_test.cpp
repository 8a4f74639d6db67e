#include <gtest/gtest.h>

#include <algorithm>

#include "converter/core/job_texts.h"
#include "converter/core/tool_output_reader.h"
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

// A front-end that keeps the log lines it is sent.
class LogHost : public JobHost {
 public:
  void post_log_line(std::wstring text) override { lines.push_back(std::move(text)); }
  void post_file_progress(std::wstring, std::wstring) override {}
  void post_row_status(std::size_t, std::wstring) override {}
  void post_job_ended() override {}
  std::size_t row_count() override { return 0; }
  std::wstring row_text(std::size_t, int) override { return {}; }
  std::wstring row_directory(std::size_t) override { return {}; }
  void enable_buttons(bool) override {}
  std::vector<std::wstring> lines;
};

// A line longer than the reader keeps is cut, keeps its line end, and its rest is dropped
// rather than read as a line of its own; the next line arrives whole. Fed in uneven pieces, as
// the pipe hands them over.
TEST(ToolOutputReader, CutsOverlongLinesAndKeepsTheNextOneWhole) {
  JobState state;
  LogHost host;
  ToolOutputReader reader(state, host, JobTimings{});
  const std::string long_line = "@@[cv]-" + std::string(5000, 'x') + "\r\n";
  const std::string input = long_line + "@@[cv]-next\r\n";
  for (std::size_t at = 0; at < input.size(); at += 1000) reader.take(input.data() + at, std::min<std::size_t>(1000, input.size() - at));
  ASSERT_EQ(host.lines.size(), 2u);
  const std::wstring kept(ToolOutputReader::kLineLimit - 7, L'x');
  EXPECT_EQ(host.lines[0].substr(24), L"错误信息:" + kept + L"\n");
  EXPECT_EQ(host.lines[1].substr(24), L"错误信息:next\r\n");
}

}  // namespace
