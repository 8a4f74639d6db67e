// A conversion job with several lanes, driven as the CLI drives it, with stand-in tools.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "converter/core/job_texts.h"
#include "converter/core/recording_names.h"
#include "tests/converter/job_fixture.h"
#include "tests/support/file_bytes.h"

namespace {

using jobtest::JobFixture;
using namespace std::chrono_literals;

// The log's messages without their time stamps, oldest first (the stamps are checked by the
// single-lane tests).
std::vector<std::wstring> messages_of(const QueuedJobHost& host) {
  std::vector<std::wstring> out;
  for (const auto& line : host.log_lines()) out.push_back(line.substr(std::min(line.size(), job_texts::kStampLength)));
  return out;
}

// Rows of one name from two folders, converted two at a time: each row ends with its own status
// and AVI, its lines carry its label, the outcomes name the right files.
TEST_F(JobFixture, TwoLanesConvertRowsOfOneNameIntoTheirOwnFoldersAndTagTheirLines) {
  std::vector<std::filesystem::path> paths;
  for (const char* channel : {"ch01", "ch02"}) {
    for (const char* name : {"0001.rkv", "0002.rkv", "0003.rkv"}) {
      const auto path = folder / channel / name;
      std::filesystem::create_directories(path.parent_path());
      jobtest::write_recording(path, false);
      ASSERT_TRUE(list.add(jobtest::wide(path)));
      paths.push_back(path);
    }
  }
  tools.script("StreamPacker", "sleep 200\navi\nprogress 50\nsleep 100\nprogress 100\n");
  std::map<std::size_t, RowOutcome> outcomes;
  host.on_row_outcome = [&](std::size_t row, const RowOutcome& outcome) { outcomes[row] = outcome; };
  std::map<std::size_t, std::set<std::wstring>> shown;
  host.on_status_changed = [&](std::size_t row) { shown[row].insert(list.row(row).status); };
  ConversionJob job(host, state, tool_paths(), timings);
  job.set_jobs(2);
  job.start();
  host.run_until_job_ended();
  job.join();

  ASSERT_EQ(outcomes.size(), paths.size());
  for (std::size_t row = 0; row < paths.size(); ++row) {
    EXPECT_EQ(list.row(row).status, L"√") << row;
    const auto avi = std::filesystem::path(paths[row]).replace_extension(".avi");
    EXPECT_TRUE(std::filesystem::exists(avi)) << avi;
    EXPECT_EQ(outcomes[row].output, jobtest::wide(avi));
    EXPECT_EQ(outcomes[row].recording, jobtest::wide(paths[row]));
    EXPECT_TRUE(outcomes[row].error.empty());
    EXPECT_GT(outcomes[row].seconds, 0.2);
  }

  const auto log = messages_of(host);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), L"转码服务启动...");
  EXPECT_EQ(log.back(), L"转码服务结束...");
  std::map<std::wstring, int> starts;
  for (std::size_t i = 1; i + 1 < log.size(); ++i) {
    ASSERT_EQ(log[i].front(), L'[') << jobtest::utf8(log[i]);
    const std::wstring label = log[i].substr(1, log[i].find(L"] ") - 1);
    if (log[i].ends_with(L"开始...")) {
      ++starts[label];
      EXPECT_EQ(log[i], L"[" + label + L"] 转码任务[" + std::wstring(file_name_of(label)) + L"]开始...");
    }
  }
  ASSERT_EQ(starts.size(), paths.size());
  // Rows overlapped: the second row started before the first one ended.
  const auto first_end = std::find_if(log.begin(), log.end(), [](const std::wstring& l) { return l.ends_with(L"结束."); });
  EXPECT_EQ(std::count_if(log.begin(), first_end, [](const std::wstring& l) { return l.ends_with(L"开始..."); }), 2);
  for (const auto& path : paths) EXPECT_EQ(starts[jobtest::wide(path)], 1) << path;
  // Progress reached the rows by their place: the second folder's rows showed theirs too.
  for (std::size_t row = 0; row < paths.size(); ++row) EXPECT_TRUE(shown[row].contains(L"50")) << row;
}

// Stopping a job with two tools running stops both, and no further row starts.
TEST_F(JobFixture, CancelStopsEveryLanesTool) {
  for (const char* name : {"cam1.rkv", "cam2.rkv", "cam3.rkv"}) add_recording(name);
  tools.script("StreamPacker", "args\nhang\n");
  ConversionJob job(host, state, tool_paths(), timings);
  job.set_jobs(2);
  job.start();
  bool ended_in_time = false;
  std::thread canceller([&] {
    // Both tools have begun: each wrote its three arguments.
    for (int i = 0; i < 1000 && tools.recorded_arguments("StreamPacker").size() < 6; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    ended_in_time = job.cancel(20s);
  });
  host.run_until_job_ended();
  canceller.join();
  job.join();
  EXPECT_TRUE(ended_in_time);
  for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(list.row(row).status, L"×") << row;
  const auto log = messages_of(host);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::wstring& l) { return l.ends_with(L"错误信息:转码已中断"); }), 2);
  EXPECT_EQ(tools.recorded_arguments("StreamPacker").size(), 6u) << "two started, the third never";
  for (const char* name : {"cam1.avi", "cam2.avi", "cam3.avi"}) EXPECT_FALSE(std::filesystem::exists(folder / name));
}

// -n: an AVI there before the job stays as it was and its row ends "×" with "exists"; the AVI a
// later row of the same job would take gets another name.
TEST_F(JobFixture, NoClobberKeepsWhatIsThere) {
  add_recording("cam1.rkv");
  add_recording("cam2.rkv");
  testsupport::write_all(folder / "cam1.avi", "mine");
  tools.script("StreamPacker", "avi\nprogress 100\n");
  std::map<std::size_t, RowOutcome> outcomes;
  host.on_row_outcome = [&](std::size_t row, const RowOutcome& outcome) { outcomes[row] = outcome; };
  ConversionJob job(host, state, tool_paths(), timings);
  job.set_no_clobber(true);
  job.start();
  host.run_until_job_ended();
  job.join();
  EXPECT_EQ(testsupport::read_all(folder / "cam1.avi"), "mine");
  EXPECT_EQ(list.row(0).status, L"×");
  EXPECT_EQ(outcomes[0].error, L"exists");
  EXPECT_EQ(list.row(1).status, L"√");
  EXPECT_EQ(tools.recorded_arguments("StreamPacker").size(), 0u);  // "args" is not in the script
}

// An output folder: made when missing, the AVI and the stream file go there, nothing beside the
// recording.
TEST_F(JobFixture, OutputFolderTakesTheAviAndTheStreamFile) {
  const auto recording = folder / "cam1.rkv";
  std::filesystem::create_directories(folder);
  jobtest::write_recording(recording, true);
  const auto out = recordings / "out" / "deep";
  ASSERT_TRUE(list.add(jobtest::wide(recording), jobtest::wide(out / "")));
  tools.script("ffmpeg", "args\navi\n");
  run_job();
  EXPECT_EQ(list.row(0).status, L"√");
  EXPECT_TRUE(std::filesystem::exists(out / "cam1.avi"));
  std::size_t beside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) beside += entry.path() != recording;
  EXPECT_EQ(beside, 0u);
  const auto arguments = tools.recorded_arguments("ffmpeg");
  EXPECT_NE(std::find_if(arguments.begin(), arguments.end(),
                         [&](const std::string& a) { return a.find((out / "cam1.rkv.h265").string()) != std::string::npos; }),
            arguments.end());
}

}  // namespace
