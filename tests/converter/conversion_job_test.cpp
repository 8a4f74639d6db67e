#include "converter/core/conversion_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

#include "converter/core/job_texts.h"
#include "tests/converter/job_fixture.h"

namespace jobtest {
namespace {

const std::string kSeparator = std::string(1, '\t');
const std::wstring kDone = L"√";
const std::wstring kNotDone = L"×";

// Activity dots are one to three full-width dots and nothing else; an empty status does not count.
bool is_dots(const std::wstring& status) {
  return !status.empty() && status.size() <= 3 && std::all_of(status.begin(), status.end(), [](wchar_t c) { return c == L'．'; });
}

TEST_F(JobFixture, PackerProgressThenDoneMarksTheRowAndLogsInOrder) {
  // The name has two dots: the AVI is cam1.avi, and the progress lines name the recording without
  // its last extension.
  const auto recording = add_recording("cam1.part2.rkv");
  // The sleeps give the host time to show 45 before 100 arrives.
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
  // Searching from the position of 45 proves that 100 came after it.
  EXPECT_NE(std::find(at45, statuses.end(), L"100"), statuses.end());
  EXPECT_EQ(statuses.back(), kDone);
  // The host's buttons are enabled again once the job ends.
  EXPECT_TRUE(host.buttons_enabled());

  // The packer gets the recording and cam1.avi beside it; no raw stream file is left for H.264.
  const auto args = tools.recorded_arguments("StreamPacker");
  // The program itself, then its two arguments.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], recording.string() + kSeparator + "1");
  // The AVI does not exist yet when the packer starts, so its flag is 0.
  EXPECT_EQ(args[2], (folder / "cam1.avi").string() + kSeparator + "0");
  // No raw stream file is left for an H.264 recording.
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  EXPECT_TRUE(std::filesystem::exists(folder / "cam1.avi"));
}

TEST_F(JobFixture, ActivityDotsShowWhileTheToolRunsButNeverStay) {
  add_recording("cam1.rkv");
  // A single 700 ms of silence before the output, during which the dots should appear.
  tools.script("StreamPacker", "sleep 700\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  const auto statuses = statuses_of(L"cam1.rkv");
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), is_dots));
  // The dots are replaced by the final mark and do not come back.
  EXPECT_EQ(statuses.back(), kDone);
}

TEST_F(JobFixture, ErrorMarkerIsLoggedAndTheRowIsNotDone) {
  add_recording("cam1.rkv");
  // An error marker fails the row even when the tool exits with 0.
  tools.script("StreamPacker", "print @@[cv]-bad frame at 12\\r\\n\nexit 0\n");
  run_job();
  const auto log = messages();
  // Five lines: service start, task start, the error with the tool's CR LF kept, task end, service
  // end.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1], L"转码任务[cam1.rkv]开始...");
  EXPECT_EQ(log[2], L"错误信息:bad frame at 12\r\n");
  EXPECT_EQ(log[3], L"转码任务[cam1.rkv]结束.");
  EXPECT_EQ(list.row(0).status, kNotDone);
}

// Each way a packer run can fail keeps "×" and logs what failed.
struct FailureCase {
  const char* script;
  // Prefix that some log message must start with.
  const wchar_t* logged;

  // Names the case by its script instead of the bytes of its pointers in test listings.
  friend void PrintTo(const FailureCase& failure, std::ostream* out) {
    // Newlines print as " | ", so that a whole script shows on one line.
    for (const char* c = failure.script; *c != '\0'; ++c) *out << (*c == '\n' ? std::string(" | ") : std::string(1, *c));
  }
};

std::string case_name(const ::testing::TestParamInfo<FailureCase>& param) {
  // The names follow the order of the Values below; a new case needs a name in the same position.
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
  // starts_with is used because some messages carry more text after the prefix, such as the AVI
  // path after the trailing space of the third case.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::wstring& m) { return m.starts_with(GetParam().logged); }));
  // Even a failed row still lets the job reach its closing line.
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
  // Deleting the packer makes its start fail. The log then has no task-start line, only the error
  // and then the task end.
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
  // For cam5.x.rkv the AVI is cam5.avi, and the stream file is the recording's path plus ".h265".
  const auto recording = add_recording("cam5.x.rkv", true);
  tools.script("ffmpeg", "args\navi\nexit 0\n");
  run_job();
  const auto args = tools.recorded_arguments("ffmpeg");
  // The recording's own rate (its frames are 40 ms apart) and a fixed quality join the line.
  const std::vector<std::string> expected = {"-r", "25", "-i", recording.string() + ".h265", "-q:v", "2",
                                             (folder / "cam5.avi").string(), "-y"};
  // One more than expected, for the program at index 0.
  ASSERT_EQ(args.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const bool exists = i == 3;  // the stream file exists while ffmpeg runs
    EXPECT_EQ(args[i + 1], expected[i] + kSeparator + (exists ? "1" : "0"));
  }
  // The stream file is gone once ffmpeg has finished.
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265")) << "deleted afterwards";
  EXPECT_EQ(list.row(0).status, kDone);
  // An H.265 recording never reaches the packer.
  EXPECT_TRUE(tools.recorded_arguments("StreamPacker").empty());
}

TEST_F(JobFixture, FailedFfmpegKeepsTheRowNotDoneAndStillDeletesTheStreamFile) {
  const auto recording = add_recording("cam5.rkv", true);
  // Exit code 1 with no output, so the error names only the exit code.
  tools.script("ffmpeg", "exit 1\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kNotDone);
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  const auto log = messages();
  EXPECT_NE(std::find(log.begin(), log.end(), L"错误信息:ffmpeg 退出码 1"), log.end());
}

// A failed ffmpeg: its last words name the reason, the AVI it began goes, and an AVI it never
// touched stays as it was.
TEST_F(JobFixture, FailedFfmpegSaysWhyAndLeavesNoPartialAvi) {
  struct Case {
    const char* name;
    const char* script;
    bool old_avi_kept;
  };
  const Case cases[] = {
      {"fails after writing", "avi\nwarn frame=  3 fps=0.0\\r\nwarn Error while decoding stream #0:0\\n\nexit 1\n", false},
      {"fails before its output", "warn x.h265: Invalid data found when processing input\\n\nexit 1\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is cleared so that row 0 is this pass's recording.
    list.clear();
    const auto recording = add_recording("cam6.rkv", true);
    // A three-byte AVI written in advance; it must survive only when ffmpeg never wrote its
    // output.
    rkvtools::write_file(folder / "cam6.avi", rkvtools::Bytes{1, 2, 3});
    tools.script("ffmpeg", c.script);
    run_job();
    EXPECT_EQ(list.row(0).status, kNotDone);
    EXPECT_EQ(std::filesystem::exists(folder / "cam6.avi"), c.old_avi_kept);
    if (c.old_avi_kept) {
      EXPECT_EQ(rkvtools::read_file(folder / "cam6.avi"), (rkvtools::Bytes{1, 2, 3}));
    }
    const auto log = messages();
    const std::wstring said = c.old_avi_kept ? L"错误信息:ffmpeg 退出码 1: x.h265: Invalid data found when processing input"
                                             : L"错误信息:ffmpeg 退出码 1: Error while decoding stream #0:0";
    EXPECT_NE(std::find(log.begin(), log.end(), said), log.end());
    EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  }
}

// A cancel (an interrupt, the window closing) stops the tool that would never end, the row
// ends "×" saying so, and no further row is converted.
TEST_F(JobFixture, CancelStopsTheRunningToolAndTheRowsAfterIt) {
  // Two rows; the second must never start.
  add_recording("cam1.rkv");
  add_recording("cam2.rkv");
  // "hang" never ends on its own, so only the cancel can stop it.
  tools.script("StreamPacker", "args\nhang\n");
  // The job is built by hand instead of with run_job, so that another thread can call cancel on
  // it.
  ConversionJob job(host, state, tool_paths(), timings);
  job.start();
  bool ended_in_time = false;
  std::thread canceller([&] {
    // Once the tool has begun its work: it writes its three arguments first (the file appears
    // before its lines do).
    for (int i = 0; i < 1000 && tools.recorded_arguments("StreamPacker").size() < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // cancel waits up to 20 s and returns whether the job ended in that time.
    ended_in_time = job.cancel(std::chrono::seconds(20));
  });
  // The host's loop runs on this thread until the job ends; only then are the canceller and the
  // job joined.
  host.run_until_job_ended();
  canceller.join();
  job.join();
  EXPECT_TRUE(ended_in_time);
  EXPECT_EQ(list.row(0).status, kNotDone);
  EXPECT_EQ(list.row(1).status, kNotDone);
  const auto log = messages();
  EXPECT_NE(std::find(log.begin(), log.end(), L"错误信息:转码已中断"), log.end());
  EXPECT_EQ(std::count(log.begin(), log.end(), L"转码任务[cam2.rkv]开始..."), 0);
  EXPECT_EQ(tools.recorded_arguments("StreamPacker").size(), 3u) << "started once";
  EXPECT_FALSE(std::filesystem::exists(folder / "cam1.rkv.h265"));
}

TEST_F(JobFixture, SilentToolThatEndsIsNoticedAndTheJobEnds) {
  add_recording("cam1.rkv");
  // The AVI is written and the exit is clean, but with no progress line the row stays not done,
  // and the job still ends.
  tools.script("StreamPacker", "avi\nexit 0\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kNotDone);
  EXPECT_EQ(messages().back(), L"转码服务结束...");
}

TEST_F(JobFixture, HangingToolBlocksUntilItIsEnded) {
  add_recording("cam1.rkv");
  tools.script("StreamPacker", "hang\n");
  std::thread ender;
  // At the task-start line, a thread waits half a second, then checks that the tool is still
  // running and ends it.
  host.on_log_line = [&](const std::wstring& line) {
    if (line.ends_with(L"开始...")) {
      ender = std::thread([&] {
        std::this_thread::sleep_for(500ms);
        while (!state.current_tool_process()) std::this_thread::sleep_for(10ms);
        // An empty exit_code means the process was still running.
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
  // A row already marked done gets no task lines and starts no tool.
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
  // With the output pipe gone, the job logs one error and ends without starting any tool; the row
  // is only required not to be done.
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
    // This row is added while the job runs; the job converts only the rows it had when it began,
    // and the new row is left not done.
    if (line.ends_with(L"[cam1.rkv]开始...")) list.add(wide(later));
  };
  run_job();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.row(1).status, kNotDone);
  EXPECT_EQ(tools.recorded_arguments("StreamPacker").size(), 3u) << "one run only";
}

TEST_F(JobFixture, ChattyToolWithLongLinesIsDrainedAndItsLastLineCounts) {
  add_recording("cam1.rkv");
  // Two million bytes of chatter and a 300-character line before the result: the output must be
  // drained, and the final progress line must still be read.
  tools.script("StreamPacker", "chatter 2000000\nprint " + std::string(300, 'y') +
                                   "\\r\\n\navi\nprint @@[cv]+cam1>##<Progress:100\\r\\n\n");
  run_job();
  EXPECT_EQ(list.row(0).status, kDone);
}

TEST_F(JobFixture, ProgressLineWithoutSeparatorOrLabelChangesNothing) {
  add_recording("cam1.rkv");
  // The first progress line lacks ">##<" and the second lacks the "Progress:" label; neither may
  // set 45, 50 or an empty status.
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
  // Windows file names cannot hold double quotes, so single quotes stand in there.
  const std::string name = "a b 'c' 录像";
#else
  const std::string name = "a b \"c\" $x 录像";
#endif
  // folder is reassigned so that add_recording puts the recording inside the awkward folder.
  folder = recordings / platform::path_from_wide(platform::wide_from_utf8(name));
  std::filesystem::create_directories(folder);
  const auto recording = add_recording("cam 1.rkv");
  // The progress name "cam 1" contains a space.
  tools.script("StreamPacker", "args\navi\nprint @@[cv]+cam 1>##<Progress:100\\r\\n\n");
  run_job();
  const auto args = tools.recorded_arguments("StreamPacker");
  ASSERT_EQ(args.size(), 3u);
  // The path reaches the packer as one argument with every character intact, and it exists.
  EXPECT_EQ(args[1], utf8(wide(recording)) + kSeparator + "1");
  EXPECT_EQ(list.row(0).status, kDone);
}

TEST_F(JobFixture, WatcherLogsEveryPeriod) {
  // A 300 ms period against an 800 ms run, so at least one periodic elapsed-seconds line appears.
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

namespace jobtest {
namespace {

// A listed recording must come out of any job byte for byte as it went in.
struct ListedCase {
  const char* name;
  // Recording names, all added to one folder.
  std::vector<std::string> rows;
  std::vector<bool> converted;  // per row: converted, or refused before anything was touched
};

void PrintTo(const ListedCase& c, std::ostream* out) { *out << c.name; }

class ListedFiles : public JobFixture, public ::testing::WithParamInterface<ListedCase> {};

TEST_P(ListedFiles, AreNeverDeletedOrOverwritten) {
  const ListedCase& c = GetParam();
  std::vector<rkvtools::Bytes> before;
  // Each recording's bytes are read before the job runs, to compare afterwards.
  for (const auto& row : c.rows) before.push_back(rkvtools::read_file(add_recording(row)));
  tools.script("StreamPacker", "args\navi\nprogress 100\n");
  run_job();

  const auto log = messages();
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    SCOPED_TRACE(c.rows[i]);
    EXPECT_EQ(rkvtools::read_file(folder / c.rows[i]), before[i]) << "a listed recording was changed";
    EXPECT_EQ(list.row(i).status, c.converted[i] ? kDone : kNotDone);
    // A refusal is an error line that names the row in brackets.
    const auto refusal = std::find_if(log.begin(), log.end(), [&](const std::wstring& m) {
      return m.starts_with(L"错误信息:") && m.find(L"[" + wide(c.rows[i]) + L"]") != std::wstring::npos;
    });
    // A refusal is logged only for rows that are not converted.
    EXPECT_EQ(refusal != log.end(), !c.converted[i]);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "clip.avi.h265"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListedFiles,
    ::testing::Values(ListedCase{"RecordingNamedLikeItsAvi", {"clip.avi"}, {false}},
                      ListedCase{"AviIsAnotherListedRecording", {"cam1.x.rkv", "cam1.avi", "cam2.rkv"}, {false, false, true}},
                      ListedCase{"StreamFileIsAListedRecording", {"a.rkv", "a.rkv.h265"}, {true, true}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(JobFixture, RowsOfOneJobNeverShareAnAvi) {
  const auto part1 = add_recording("cam1.part1.rkv");
  const auto part2 = add_recording("cam1.part2.rkv");
  const auto whole = add_recording("cam1.rkv");
  tools.script("StreamPacker", "avi\nprogress 100\n");
  run_job();

  for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(list.row(row).status, kDone) << row;
  const auto avi_of = [&](const char* avi) {
    const auto bytes = rkvtools::read_file(folder / avi);
    return std::string(bytes.begin(), bytes.end());
  };
  // The first row keeps the usual name; later rows get the name up to the last dot, then a number.
  EXPECT_EQ(avi_of("cam1.avi"), "AVI of " + part1.string());
  // cam1.avi is taken, so cam1.part2.rkv gets the name up to its last dot: cam1.part2.avi.
  EXPECT_EQ(avi_of("cam1.part2.avi"), "AVI of " + part2.string());
  // Up to the last dot, cam1.rkv gives cam1, whose cam1.avi is taken, so a number is added: cam1
  // (2).avi.
  EXPECT_EQ(avi_of("cam1 (2).avi"), "AVI of " + whole.string());
  const auto log = messages();
  for (const auto* name : {L"cam1.part2.avi", L"cam1 (2).avi"}) {
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::wstring& m) {
      return m.find(wide(folder / name)) != std::wstring::npos;
    })) << "the name used is logged: " << utf8(name);
  }
}

// A row whose progress name is another row's (no dot of its own, or another extension) must
// not put its activity dots on that row once it has its final status.
class FinishedRow : public JobFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(FinishedRow, KeepsItsFinalStatus) {
  add_recording("cam1.rkv");
  add_recording(GetParam());
  // 600 ms of silence while the second row runs, when stray dots could land on the finished first
  // row.
  tools.script("StreamPacker", "sleep 600\navi\nprogress 100\n");
  run_job();
  const auto statuses = statuses_of(L"cam1.rkv");
  const auto done = std::find(statuses.begin(), statuses.end(), kDone);
  ASSERT_NE(done, statuses.end());
  // The done mark must be the first row's last status.
  EXPECT_EQ(done + 1, statuses.end()) << "changed after its final status to " << utf8(statuses.back());
  EXPECT_EQ(list.row(0).status, kDone);
  EXPECT_EQ(list.row(1).status, kDone);
}

INSTANTIATE_TEST_SUITE_P(Names, FinishedRow, ::testing::Values("noext", "cam1.dat"),
                         [](const auto& param_info) { return std::string(param_info.param).substr(0, 4) == "noex" ? std::string("NoDot") : std::string("OtherExtension"); });

TEST_F(JobFixture, LeftoverWriterDoesNotHoldTheJobsEnd) {
  add_recording("cam1.rkv");
  // The packer leaves a process behind that keeps writing into the pipe after the run is over.
  tools.script("StreamPacker", "avi\nprogress 100\nbackground flood\nsleep 200\n");
  // The stop file is what the test writes to let the leftover writer go.
  const auto stop_file = tools.path() / "StreamPacker.stop";
  std::atomic<bool> ended{false};
  std::atomic<bool> held{false};
  // If the job has not ended within 20 s, the guard marks it held and releases the writer so that
  // the test can finish.
  std::thread guard([&] {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (!ended) {
      held = true;
      std::ofstream(stop_file) << "stop";  // lets the writer go, so that the test itself ends
    }
  });
  run_job();
  ended = true;
  guard.join();
  // The writer is released in either case.
  std::ofstream(stop_file) << "stop";
  EXPECT_FALSE(held) << "the job's end waited for a process that kept writing";
  EXPECT_EQ(list.row(0).status, kDone);
  EXPECT_EQ(messages().back(), L"转码服务结束...");
  state.tool_output_pipe.reset();  // a writer still blocked on the pipe sees it broken
}

// The job's diagnostic lines: the stream file of an H.264 recording is deleted at once (and
// said so); that of an H.265 recording after ffmpeg, without a second line.
TEST_F(JobFixture, DiagnosticsNameTheStreamFileOnlyWhenDeletingItUnused) {
  // Two passes, one for H.264 and one for H.265, each with a cleared list.
  for (const bool h265 : {false, true}) {
    SCOPED_TRACE(h265 ? "H.265" : "H.264");
    list.clear();
    const auto recording = add_recording(h265 ? "cam5.rkv" : "cam1.rkv", h265);
    tools.script("StreamPacker", "avi\nprogress 100\n");
    tools.script("ffmpeg", "avi\n");
    // The job's diagnostic lines go to standard output, so they are captured here.
    testing::internal::CaptureStdout();
    run_job();
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the H.264 pass says it deletes the stream file.
    EXPECT_EQ(out.find("Delete H265 tmp file") != std::string::npos, !h265) << out;
    EXPECT_EQ(out.find(" H265 rkv.\n") != std::string::npos, h265) << out;
    EXPECT_EQ(list.row(0).status, kDone);
    EXPECT_FALSE(std::filesystem::exists(recording.string() + ".h265"));
  }
}

}  // namespace
}  // namespace jobtest
