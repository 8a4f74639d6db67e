#include "converter/core/conversion_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>

#include "converter/core/job_texts.h"
#include "tests/converter/job_fixture.h"

namespace jobtest {
namespace {

const std::string kSeparator = std::string(1, '\t');
const std::wstring kDone = L"√";
const std::wstring kNotDone = L"×";

bool is_dots(const std::wstring& status) {
  return !status.empty() && status.size() <= 3 && std::all_of(status.begin(), status.end(), [](wchar_t c) { return c == L'．'; });
}

TEST_F(JobFixture, PackerProgressThenDoneMarksTheRowAndLogsInOrder) {
  const auto recording = add_recording("cam1.part2.rkv");
  tools.script("StreamPacker",
               "args\nsleep 400\nprint @@[cv]+cam1.part2>##<frames Progress:45\\r\\n\nsleep 300\navi\n"
               "print @@[cv]+cam1.part2>##<Progress:100\\r\\n\nexit 0\n");
  run_job();

  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"转码服务启动...", L"转码任务[cam1.part2.rkv]开始...",
                                                   L"转码任务[cam1.part2.rkv]结束.", L"转码服务结束..."}));
  EXPECT_EQ(list.row(0).status, kDone);
  const auto statuses = statuses_of(L"cam1.part2.rkv");
  const auto at45 = std::find(statuses.begin(), statuses.end(), L"45");
  ASSERT_NE(at45, statuses.end());
  EXPECT_NE(std::find(at45, statuses.end(), L"100"), statuses.end());
  EXPECT_EQ(statuses.back(), kDone);
  EXPECT_TRUE(host.buttons_enabled());

  // The packer gets the recording and cam1.avi beside it; no raw stream file is left for H.264.
  const auto args = tools.recorded_arguments("StreamPacker");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], recording.string() + kSeparator + "1");
  EXPECT_EQ(args[2], (folder / "cam1.avi").string() + kSeparator + "0");
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  EXPECT_TRUE(std::filesystem::exists(folder / "cam1.avi"));
}

TEST_F(JobFixture, ActivityDotsShowWhileTheToolRunsButNeverStay) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "sleep 700\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  const auto statuses = statuses_of(L"cam1.rkv");
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), is_dots));
  EXPECT_EQ(statuses.back(), kDone);
}

TEST_F(JobFixture, ErrorMarkerIsLoggedAndTheRowIsNotDone) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "print @@[cv]-bad frame at 12\\r\\n\nexit 0\n");
  run_job();
  const auto log = messages();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1], L"转码任务[cam1.rkv]开始...");
  EXPECT_EQ(log[2], L"错误信息:bad frame at 12\r\n");
  EXPECT_EQ(log[3], L"转码任务[cam1.rkv]结束.");
  EXPECT_EQ(list.row(0).status, kNotDone);
}

// Each way a packer run can fail keeps "×" and logs what failed.
struct FailureCase {
  const char* script;
  const wchar_t* logged;

  // Names the case by its script instead of the bytes of its pointers in test listings.
  friend void PrintTo(const FailureCase& failure, std::ostream* out) {
    for (const char* c = failure.script; *c != '\0'; ++c) *out << (*c == '\n' ? std::string(" | ") : std::string(1, *c));
  }
};

std::string case_name(const ::testing::TestParamInfo<FailureCase>& param) {
  static const char* const kNames[] = {"ExitCode", "NoDoneLine", "NoAviFile"};
  return kNames[param.index];
}

class PackerFailure : public JobFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PackerFailure, IsNeverShownAsSuccess) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", GetParam().script);
  run_job();
  EXPECT_EQ(list.row(0).status, kNotDone);
  const auto log = messages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::wstring& m) { return m.starts_with(GetParam().logged); }));
  EXPECT_EQ(log.back(), L"转码服务结束...");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PackerFailure,
    ::testing::Values(FailureCase{"avi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\nexit 3\n", L"错误信息:StreamPacker 退出码 3"},
                      FailureCase{"avi\nprint nothing to see\\r\\n\nexit 0\n", L"错误信息:StreamPacker 未报告完成 (Progress:100)"},
                      FailureCase{"print @@[cv]+cam1>##<Progress:100\\r\\n\nexit 0\n", L"错误信息:未生成 AVI 文件 "}),
    case_name);

TEST_F(JobFixture, ToolThatCannotStartGetsAnEndLineAndAnError) {
  add_recording("cam1.rkv");
  std::filesystem::remove(tool_paths().packer);
  run_job();
  const auto log = messages();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], L"转码服务启动...");
  EXPECT_TRUE(log[1].starts_with(L"错误信息:StreamPacker 无法启动: ")) << utf8(log[1]);
  EXPECT_EQ(log[2], L"转码任务[cam1.rkv]结束.");
  EXPECT_EQ(list.row(0).status, kNotDone);
}

TEST_F(JobFixture, H265GoesThroughTheStreamFileToFfmpeg) {
  const auto recording = add_recording("cam5.x.rkv", true);
  tools.script("ffmpeg", "args\navi\nexit 0\n");
  run_job();
  const auto args = tools.recorded_arguments("ffmpeg");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[1], "-i" + kSeparator + "0");
  EXPECT_EQ(args[2], recording.string() + ".h265" + kSeparator + "1") << "the stream file exists while ffmpeg runs";
  EXPECT_EQ(args[3], (folder / "cam5.avi").string() + kSeparator + "0");
  EXPECT_EQ(args[4], "-y" + kSeparator + "0");
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265")) << "deleted afterwards";
  EXPECT_EQ(list.row(0).status, kDone);
  EXPECT_TRUE(tools.recorded_arguments("StreamPacker").empty());
}

TEST_F(JobFixture, FailedFfmpegKeepsTheRowNotDoneAndStillDeletesTheStreamFile) {
  const auto recording = add_recording("cam5.rkv", true);
  tools.script("ffmpeg", "exit 1\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kNotDone);
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  const auto log = messages();
  EXPECT_NE(std::find(log.begin(), log.end(), L"错误信息:ffmpeg 退出码 1"), log.end());
}

TEST_F(JobFixture, SilentToolThatEndsIsNoticedAndTheJobEnds) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "avi\nexit 0\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kNotDone);
  EXPECT_EQ(messages().back(), L"转码服务结束...");
}

TEST_F(JobFixture, HangingToolBlocksUntilItIsEnded) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "hang\n");
  std::thread ender;
  host.on_log_line = [&](const std::wstring& line) {
    if (line.ends_with(L"开始...")) {
      ender = std::thread([&] {
        std::this_thread::sleep_for(500ms);
        while (!state.current_tool_process()) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(state.current_tool_process()->exit_code()) << "still waited for after half a second";
        state.current_tool_process()->terminate(9);
      });
    }
  };
  run_job();
  ender.join();
  EXPECT_EQ(list.row(0).status, kNotDone);
}

TEST_F(JobFixture, RowsAlreadyDoneStartNoTool) {
  add_recording("cam1.rkv");
  list.set_status(0, kDone);
  tools.script("StreamPacker", "args\n");
  run_job();
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"转码服务启动...", L"转码服务结束..."}));
  EXPECT_TRUE(tools.recorded_arguments("StreamPacker").empty());
  EXPECT_TRUE(host.buttons_enabled());
}

TEST_F(JobFixture, WithoutTheOutputPipeNothingIsConvertedAndTheJobStillEnds) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "args\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  state.tool_output_pipe.reset();
  run_job();
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"转码服务启动...", L"错误信息:信息管道不可用, 无法转码.",
                                                   L"转码服务结束..."}));
  EXPECT_TRUE(tools.recorded_arguments("StreamPacker").empty());
  EXPECT_NE(list.row(0).status, kDone);
  EXPECT_TRUE(host.buttons_enabled());
}

TEST_F(JobFixture, RowAddedDuringTheJobIsLeftForTheNextJob) {
  add_recording("cam1.rkv");
  const auto later = folder / "cam2.rkv";
  write_recording(later, false);
  tools.script("StreamPacker", "args\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  host.on_log_line = [&](const std::wstring& line) {
    if (line.ends_with(L"[cam1.rkv]开始...")) list.add(wide(later));
  };
  run_job();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.row(1).status, kNotDone);
  EXPECT_EQ(tools.recorded_arguments("StreamPacker").size(), 3u) << "one run only";
}

TEST_F(JobFixture, ChattyToolWithLongLinesIsDrainedAndItsLastLineCounts) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "chatter 2000000\nprint " + std::string(300, 'y') +
                                   "\\r\\n\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kDone);
}

TEST_F(JobFixture, ProgressLineWithoutSeparatorOrLabelChangesNothing) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker",
               "print @@[cv]+cam1Progress:45\\r\\n\nprint @@[cv]+cam1>##<50\\r\\n\nsleep 300\navi\n"
               "print @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  for (const auto& status : statuses_of(L"cam1.rkv")) {
    EXPECT_NE(status, L"45");
    EXPECT_NE(status, L"50");
    EXPECT_NE(status, L"");
  }
  EXPECT_EQ(list.row(0).status, kDone);
}

TEST_F(JobFixture, AwkwardPathsReachTheToolIntact) {
#ifdef _WIN32
  const std::string name = "a b 'c' 录像";
#else
  const std::string name = "a b \"c\" $x 录像";
#endif
  folder = recordings / platform::path_from_wide(platform::wide_from_utf8(name));
  std::filesystem::create_directories(folder);
  const auto recording = add_recording("cam 1.rkv");
  tools.script("StreamPacker", "args\navi\nprint @@[cv]+cam 1>##<Progress:100\\r\\n\n");
  run_job();
  const auto args = tools.recorded_arguments("StreamPacker");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], utf8(wide(recording)) + kSeparator + "1");
  EXPECT_EQ(list.row(0).status, kDone);
}

TEST_F(JobFixture, WatcherLogsEveryPeriod) {
  timings.log_period = 300ms;
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "sleep 800\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  const auto log = messages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::wstring& m) {
    return m.starts_with(L"转码任务[cam1]已转码 ") && m.ends_with(L" S ... ");
  }));
}

}  // namespace
}  // namespace jobtest
