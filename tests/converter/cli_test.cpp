// reelwright-cli, copied with stand-in tools into a folder of its own.
#include <gtest/gtest.h>

#include <regex>

#include "tests/converter/job_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_folder.h"

namespace {

using testsupport::lines_of;

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    cli = tools.install("reelwright-cli", "reelwright-cli");
    tools.install("fake_tool", "StreamPacker");
    tools.install("fake_tool", "ffmpeg");
    std::filesystem::create_directories(recordings / "a");
    std::filesystem::create_directories(recordings / "b");
  }

  // Writes an H.264 recording, or an H.265 one when h265 is set, under the recordings tree and
  // returns its full path as a wide string, the form run_program takes.
  std::wstring recording(const std::string& relative, bool h265 = false) {
    const auto path = recordings / relative;
    jobtest::write_recording(path, h265);
    return path.wstring();
  }

  // The log lines without their time stamps, and the row lines.
  static std::vector<std::string> without_stamps(const std::vector<std::string>& lines) {
    // A stamp is a date and a time with four fractional digits; group 1 keeps everything after it.
    static const std::regex stamped("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{4}(.*)");
    std::vector<std::string> out;
    for (const auto& line : lines) {
      std::smatch match;
      // regex_match needs the whole line to match, so only a line that begins with a stamp counts
      // as a log line; every other line gets "ROW " in front, so expectations can tell rows from
      // log lines.
      out.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "ROW " + line);
    }
    return out;
  }

  testsupport::ToolFolder tools;
  testsupport::TempDir recordings;
  std::filesystem::path cli;
};

// Both recordings succeed: cam1 (H.264) through the packer script and cam5 (H.265) through the
// ffmpeg script. The rows come after the whole log, each as the bare file name, a tab and the done
// mark.
TEST_F(Cli, PrintsTheLogAndOneLinePerRowAndSucceedsWhenAllAreDone) {
  tools.script("StreamPacker", "avi\nprogress 45\nprogress 100\n");
  tools.script("ffmpeg", "avi\n");
  const auto result = testsupport::run_program(cli, {recording("a/cam1.rkv"), recording("b/cam5.rkv", true)});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(without_stamps(lines_of(result.out)),
            (std::vector<std::string>{"转码服务启动...", "转码任务[cam1.rkv]开始...", "转码任务[cam1.rkv]结束.",
                                      "转码任务[cam5.rkv]开始...", "转码任务[cam5.rkv]结束.", "转码服务结束...",
                                      "ROW cam1.rkv\t√", "ROW cam5.rkv\t√"}));
  // The AVI lands beside its recording, under the recording's stem.
  EXPECT_TRUE(std::filesystem::exists(recordings / "a" / "cam1.avi"));
}

// Inputs that are not converted make the run fail, and standard error says which and why; a
// recording of the same name in another folder is converted beside itself, the same file named
// twice once.
TEST_F(Cli, SkippedInputsAreNamedAndFailTheRun) {
  // Only the packer is scripted, because every input here is H.264.
  tools.script("StreamPacker", "avi\nprogress 100\n");
  const auto first = recording("a/cam1.rkv");
  const auto same_name = recording("b/cam1.rkv");
  const auto folder = recordings / "b" / "folder.rkv";
  std::filesystem::create_directories(folder);
  // The inputs are a recording, a same-named one in folder b, the first one again, and a folder
  // whose name ends in .rkv. The third argument is passed in the tests that look for
  // standard-error text in result.out.
  const auto result = testsupport::run_program(cli, {first, same_name, first, folder.wstring()}, true);
  // Exit code 1 even though both distinct recordings convert: any skipped input fails the run.
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const auto lines = lines_of(result.out);
  const auto said = [&](const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // Paths as the list holds them: absolute, with the system's own separators.
  const auto shown = [](const std::wstring& path) {
    // make_preferred turns the separators into the platform's own, and the round trip through the
    // wide form gives the UTF-8 text the CLI prints.
    return platform::utf8_from_wide(platform::wide_from_path(std::filesystem::path(path).make_preferred()));
  };
  EXPECT_TRUE(said(shown(first) + ": this recording is listed already")) << result.out;
  EXPECT_TRUE(said(folder.string() + ": a folder, not a recording")) << result.out;
  // The folder is refused before any reading, so no magic error is reported for it.
  EXPECT_FALSE(said("Read rkv magic error!")) << result.out;
  ASSERT_GE(lines.size(), 2u);
  // Only the last two lines are rows: the duplicate and the folder get none. With two same-named
  // recordings, the rows show full paths, in the order they were listed.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{shown(first) + "\t√", shown(same_name) + "\t√"}));
  EXPECT_TRUE(std::filesystem::exists(recordings / "a" / "cam1.avi"));
  EXPECT_TRUE(std::filesystem::exists(recordings / "b" / "cam1.avi"));
}

// The reader's and the job's diagnostics on both streams come out in the order they happened.
TEST_F(Cli, DiagnosticsOfBothStreamsStayInOrder) {
  rkvtools::RecordingPlan plan;
  plan.version = 2;
  rkvtools::Bytes bytes = rkvtools::build_recording(plan);
  // build_recording gives a complete version 2 recording; cutting it to 100 bytes keeps the magic,
  // so the reader logs the open and the version before its header read fails.
  bytes.resize(100);  // the magic, then a header cut short
  const auto path = recordings / "a" / "short.rkv";
  ASSERT_TRUE(rkvtools::write_file(path, bytes));
  tools.script("StreamPacker", "print @@[cv]-cannot open the recording\\r\\n\nexit 1\n");
  const auto result = testsupport::run_program(cli, {path.wstring()}, true);
  // Offsets in the combined output are compared below, so the three diagnostics must keep their
  // order even though they come from different streams.
  const auto open = result.out.find("]: Open " + path.string());
  const auto magic = result.out.find("]: RKV version magic rkv v2.0");
  const auto failed = result.out.find("Read RkVideoFileHead_V2 failed!");
  ASSERT_NE(open, std::string::npos) << result.out;
  ASSERT_NE(magic, std::string::npos) << result.out;
  ASSERT_NE(failed, std::string::npos) << result.out;
  EXPECT_LT(open, magic) << result.out;
  EXPECT_LT(magic, failed) << result.out;
}

// The text after the "@@[cv]-" marker becomes the job's error line, and the exit code 1 fails the
// row.
TEST_F(Cli, FailsWhenARowIsNotDoneAndShowsWhy) {
  tools.script("StreamPacker", "print @@[cv]-cannot read frame 3\\r\\n\nexit 1\n");
  const auto result = testsupport::run_program(cli, {recording("a/cam1.rkv")});
  EXPECT_EQ(result.exit_code, 1);
  const auto lines = without_stamps(lines_of(result.out));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "错误信息:cannot read frame 3"), lines.end()) << result.out;
  // The row line comes last, after the log.
  EXPECT_EQ(lines.back(), "ROW cam1.rkv\t×");
}

// The job and our packer together: a stream that names no codec by its parameter sets is no
// video the packer can write, in any version, and its row ends "×" with the packer's reason.
TEST_F(Cli, OurPackerRefusesAStreamWithoutParameterSets) {
  tools.install("StreamPacker", "StreamPacker");
  std::vector<std::wstring> paths;
  for (int version = 1; version <= 3; ++version) {
    const auto path = recordings / ("cam" + std::to_string(version) + ".rkv");
    // Versions 1 to 3, written straight into the root of the recordings tree.
    jobtest::write_recording(path, false, version);
    paths.push_back(path.wstring());
  }
  const auto result = testsupport::run_program(cli, paths);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const auto lines = without_stamps(lines_of(result.out));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"ROW cam1.rkv\t×", "ROW cam2.rkv\t×", "ROW cam3.rkv\t×"}));
  // The packer's reason is logged once for each of the three recordings.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "错误信息:no H.264 or H.265 parameter sets in the recording's video"), 3);
  for (int version = 1; version <= 3; ++version) {
    EXPECT_FALSE(std::filesystem::exists(recordings / ("cam" + std::to_string(version) + ".avi")));
  }
}

TEST_F(Cli, UsageErrors) {
  // Exit code 2 for usage errors: no inputs at all, or only "--", which leaves none.
  EXPECT_EQ(testsupport::run_program(cli, {}).exit_code, 2);
  EXPECT_EQ(testsupport::run_program(cli, {L"--"}).exit_code, 2);
  const auto bogus = testsupport::run_program(cli, {L"--bogus"}, true);
  EXPECT_EQ(bogus.exit_code, 2);
  EXPECT_NE(bogus.out.find("unknown option --bogus"), std::string::npos) << bogus.out;
}

TEST_F(Cli, HelpAndVersionGoToStandardOutput) {
  for (const wchar_t* option : {L"--help", L"-h"}) {
    const auto help = testsupport::run_program(cli, {option});
    EXPECT_EQ(help.exit_code, 0);
    // rfind at position 0 checks that the output starts with the usage line.
    EXPECT_EQ(help.out.rfind("usage: reelwright-cli", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--keep-h265"), std::string::npos);
  }
  const auto version = testsupport::run_program(cli, {L"--version"});
  EXPECT_EQ(version.exit_code, 0);
  std::string line = version.out;
  std::erase(line, '\r');  // a Windows console program ends its lines with CR LF
  // RW_VERSION must be a string literal, since it is joined to the text at compile time.
  EXPECT_EQ(line, "reelwright-cli " RW_VERSION "\n");
}

// The reader's diagnostics: shown unless -q, and with -v.
TEST_F(Cli, QuietHidesTheReadersDiagnostics) {
  tools.script("StreamPacker", "avi\nprogress 100\n");
  const auto path = recording("a/cam1.rkv");
  struct Case {
    std::vector<std::wstring> options;
    bool shown;
  };
  // With no option or with -v, the reader's diagnostics are shown; -q hides them. In every case
  // the row line still comes last.
  const Case cases[] = {{{}, true}, {{L"-v"}, true}, {{L"-q"}, false}};
  for (const Case& c : cases) {
    // The options are copied first and the path is appended, so the options come before the input.
    auto arguments = c.options;
    arguments.push_back(path);
    const auto result = testsupport::run_program(cli, arguments, true);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.out.find("]: RKV version magic") != std::string::npos, c.shown) << result.out;
    EXPECT_EQ(lines_of(result.out).back(), "cam1.rkv\t√");
  }
}

TEST_F(Cli, DoubleDashLetsANameStartWithADash) {
  tools.script("StreamPacker", "avi\nprogress 100\n");
  const auto path = recording("a/-cam1.rkv");
  const auto result = testsupport::run_program(cli, {L"--", path});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  // The row keeps the name with its leading dash.
  EXPECT_EQ(lines_of(result.out).back(), "-cam1.rkv\t√");
}

}  // namespace
