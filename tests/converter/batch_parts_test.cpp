// The rules behind converting whole exports: folders walked, output folders mirrored, row labels,
// log tags, percentages, ffmpeg's time, the CLI's progress line and JSON texts.
#include <gtest/gtest.h>

#include "converter/cli/json_text.h"
#include "converter/cli/progress_line.h"
#include "converter/core/job_texts.h"
#include "converter/core/recording_collector.h"
#include "converter/core/recording_names.h"
#include "converter/core/tool_progress.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// make_preferred turns separators into the platform's own, so the expected strings match rows that
// are built with native separators.
std::wstring wide(std::filesystem::path path) { return platform::wide_from_path(path.make_preferred()); }
// A folder as rows hold it: ending in a separator.
std::wstring folder_of(std::filesystem::path path) { return wide(path / ""); }

// The tree mixes two channel folders, an upper-case extension, a text file, a nested folder, a
// file named only ".rkv" and a loose recording. The expected rows show that the text file and the
// bare ".rkv" are not taken.
class Collect : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"export/ch02/0001.rkv", "export/ch01/0002.RKV", "export/ch01/0001.rkv",
                             "export/ch01/notes.txt", "export/ch01/deeper/0001.rkv", "export/.rkv", "loose.rkv"}) {
      std::filesystem::create_directories((dir / name).parent_path());
      testsupport::write_all(dir / name, "x");
    }
  }
  std::vector<std::wstring> rows() const {
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& row = list.row(i);
      // A row prints as its folder plus its name, followed by " -> " and its output folder only
      // when one is set.
      out.push_back(row.directory + row.name + (row.output_directory.empty() ? L"" : L" -> " + row.output_directory));
    }
    return out;
  }
  testsupport::TempDir dir;
  FileList list;
};

TEST_F(Collect, AWalkedFolderGivesItsRecordingsInPathOrderMirroredBelowTheOutputFolder) {
  CollectOptions options;
  options.walk_folders = true;
  options.output_directory = wide(dir / "out");
  // The third input names a file the walk already found, so it is skipped as listed_already
  // instead of being listed twice.
  const auto result = collect_recordings(list, {wide(dir / "export"), wide(dir / "loose.rkv"),
                                                wide(dir / "export" / "ch01" / "0001.rkv")}, options);
  const auto e = dir.path() / "export";
  const auto o = dir.path() / "out";
  // ch01 sorts before ch02 although ch02 was written first; deeper/0001.rkv mirrors to
  // out/ch01/deeper, and the loose file goes straight into out.
  EXPECT_EQ(rows(), (std::vector<std::wstring>{
                        wide(e / "ch01" / "0001.rkv") + L" -> " + folder_of(o / "ch01"),
                        wide(e / "ch01" / "0002.RKV") + L" -> " + folder_of(o / "ch01"),
                        wide(e / "ch01" / "deeper" / "0001.rkv") + L" -> " + folder_of(o / "ch01" / "deeper"),
                        wide(e / "ch02" / "0001.rkv") + L" -> " + folder_of(o / "ch02"),
                        wide(dir.path() / "loose.rkv") + L" -> " + folder_of(o),
                    }));
  EXPECT_EQ(result.added, 5u);
  ASSERT_EQ(result.skipped.size(), 1u);  // the same file named again
  EXPECT_EQ(result.skipped[0].why, SkippedInput::Why::listed_already);
}

TEST_F(Collect, WithoutWalkingAFolderIsSkippedAndOutputsStayBeside) {
  // With no options there is no walking and no output folder: the folder is skipped, and the
  // relative name is resolved against the current folder.
  const auto result = collect_recordings(list, {wide(dir / "export"), L"relative-name.rkv"}, {});
  ASSERT_EQ(result.skipped.size(), 1u);
  EXPECT_EQ(result.skipped[0].why, SkippedInput::Why::folder);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.row(0).name, L"relative-name.rkv");
  EXPECT_EQ(list.row(0).directory, folder_of(std::filesystem::current_path()));  // made absolute
  EXPECT_TRUE(list.row(0).output_directory.empty());
}

TEST(RecordingLabels, SharedNamesAreToldByTheirPaths) {
  // A bare name is kept only when no other recording shares it; 0001.rkv and 0001.RKV count as
  // shared and keep their full paths.
  EXPECT_EQ(recording_labels({L"/e/ch01/0001.rkv", L"/e/ch02/0001.RKV", L"/e/ch01/0002.rkv"}),
            (std::vector<std::wstring>{L"/e/ch01/0001.rkv", L"/e/ch02/0001.RKV", L"0002.rkv"}));
}

TEST(JobTexts, TagsGoBetweenStampAndMessageAndValuesShowAsPercentages) {
  // The tag in brackets goes after the stamp, followed by one space and then the message.
  EXPECT_EQ(job_texts::tagged(L"2026-12-13 10:11:12.0123转码服务启动...", L"ch01/0001.rkv"),
            L"2026-12-13 10:11:12.0123[ch01/0001.rkv] 转码服务启动...");
  EXPECT_EQ(job_texts::shown_status(L"45"), L"45%");
  EXPECT_EQ(job_texts::shown_status(L"100"), L"100%");
  // Marks, empty text, "4a" and the five-digit "12345" are all left unchanged.
  for (const wchar_t* as_is : {L"√", L"×", L"．．", L"", L"4a", L"12345"}) EXPECT_EQ(job_texts::shown_status(as_is), as_is);
}

TEST(ToolProgress, FfmpegTimeAndRunningPercent) {
  // The time= field is read as hours, minutes and seconds: 00:01:02.50 gives 60 + 2.5 = 62.5.
  EXPECT_EQ(ffmpeg_time_seconds("frame=  10 fps=0.0 q=2.0 size=  1kB time=00:01:02.50 bitrate= 1.0kbits/s"), 62.5);
  EXPECT_EQ(ffmpeg_time_seconds("time=01:00:00.00"), 3600.0);
  EXPECT_EQ(ffmpeg_time_seconds("size=N/A time=N/A bitrate=N/A"), std::nullopt);
  EXPECT_EQ(ffmpeg_time_seconds("Input #0, hevc, from 'x.h265':"), std::nullopt);
  // Time fields given as N/A, lines with no time field, and a time without its seconds part all
  // give no value.
  EXPECT_EQ(ffmpeg_time_seconds("time=00:00"), std::nullopt);
  EXPECT_EQ(running_percent(5, 10), 50);
  // While a run is going its percent is capped at 99; a total of 0 or a negative time gives 0.
  EXPECT_EQ(running_percent(10, 10), 99);  // "100" only from a finished run
  EXPECT_EQ(running_percent(20, 10), 99);
  EXPECT_EQ(running_percent(5, 0), 0);
  EXPECT_EQ(running_percent(-1, 10), 0);
}

TEST(ProgressLine, DoneCountTimeLeftAndRunningRows) {
  // With nothing done yet the ETA shows as "--"; each running row follows after " | " with its
  // status passed through shown_status.
  EXPECT_EQ(progress_line(0, 40, 3s, {{L"ch01/0001.rkv", L"45"}, {L"ch02/0001.rkv", L"．．"}}),
            L"0 of 40 done, ETA -- | ch01/0001.rkv 45% | ch02/0001.rkv ．．");
  // 10 done in 20 s: 2 s a row, 30 left.
  EXPECT_EQ(progress_line(10, 40, 20s, {}), L"10 of 40 done, ETA 1:00");
  // 78.4 s for 39 rows is about 2.01 s a row, and with one row left that gives 0:02.
  EXPECT_EQ(progress_line(39, 40, 78s + 400ms, {}), L"39 of 40 done, ETA 0:02");
  EXPECT_EQ(progress_line(40, 40, 80s, {}), L"40 of 40 done, ETA 0:00");
}

TEST(JsonText, EscapesAndAlwaysGivesValidUtf8) {
  EXPECT_EQ(json_string(L"a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
  EXPECT_EQ(json_string(L"转码任务[0001.rkv]"), "\"" + platform::utf8_from_wide(L"转码任务[0001.rkv]") + "\"");
#ifdef _WIN32
  const std::wstring pair = {wchar_t(0xD83C), wchar_t(0xDFA5)};  // U+1F3A5 as UTF-16
  EXPECT_EQ(json_string(pair), "\"\xF0\x9F\x8E\xA5\"");
#endif
  // Lone surrogates and (on 32-bit wchar_t) code points beyond Unicode are no characters.
  std::wstring broken = {L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00)};
  // Each lone surrogate becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(json_string(broken), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
#ifndef _WIN32
  EXPECT_EQ(json_string(std::wstring(1, static_cast<wchar_t>(0x110000))), "\"\xEF\xBF\xBD\"");
#endif
}

}  // namespace
