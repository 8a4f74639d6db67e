// nexa as other people's programs meet it: installed into a prefix of the test's own, which is
// then moved elsewhere (nothing may remember where it was installed), the examples the install
// holds built out of the tree against that install only, with CMake and with pkg-config, and run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::quoted;
using testsupport::shell;

class InstalledExamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new testsupport::TempDir();
    const fs::path first = *work_ / "first-prefix";
    for (const char* component : {"runtime", "development", "tools"}) {
      const auto installed = shell(quoted(RW_CMAKE) + " --install " + quoted(RW_BUILD_DIR) +
                                   " --prefix " + quoted(first.string()) + " --component " +
                                   component);
      ASSERT_EQ(installed.exit_code, 0) << installed.out;
    }
    prefix_ = *work_ / "moved" / "prefix";
    fs::create_directories(prefix_.parent_path());
    fs::rename(first, prefix_);

    examples_ = *work_ / "examples-build";
    const auto configured = shell(quoted(RW_CMAKE) + " -S " + quoted(examples_source().string()) + " -B " +
                                  quoted(examples_.string()) + " -G Ninja -DCMAKE_CXX_COMPILER=" +
                                  quoted(RW_CXX) + " -DCMAKE_PREFIX_PATH=" + quoted(prefix_.string()));
    ASSERT_EQ(configured.exit_code, 0) << configured.out;
    const auto built = shell(quoted(RW_CMAKE) + " --build " + quoted(examples_.string()));
    ASSERT_EQ(built.exit_code, 0) << built.out;
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }

  static fs::path bin() { return examples_ / "bin"; }
  // The examples as the development files install them.
  static fs::path examples_source() { return prefix_ / RW_EXAMPLESDIR; }

  static testsupport::TempDir* work_;
  static fs::path prefix_;
  static fs::path examples_;
};

testsupport::TempDir* InstalledExamples::work_ = nullptr;
fs::path InstalledExamples::prefix_;
fs::path InstalledExamples::examples_;

TEST_F(InstalledExamples, HostLoadsTheComponentByItsListFileAndGetsTheReplyOnItsStrand) {
  const auto run = shell(quoted((bin() / "greeter-host").string()) + " tester");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("lib (greeter.dll) loaded!"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("hello, tester (greeting 1)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("reply ran on the host's strand: yes"), std::string::npos) << run.out;
}

TEST_F(InstalledExamples, WithoutTheListFileTheHostSaysTheTypeIsMissing) {
  // A copy of the host under another name has no list file of its own.
  const fs::path lonely = bin() / "lonely-host";
  fs::copy_file(bin() / "greeter-host", lonely, fs::copy_options::overwrite_existing);
  const auto run = shell(quoted(lonely.string()));
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("uid.impl.greeter.greeter is not registered"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("hello"), std::string::npos) << run.out;
}

TEST_F(InstalledExamples, PkgConfigFlagsBuildTheHostAgainstTheMovedPrefix) {
  const fs::path host = bin() / "pc-host";
  std::ofstream(bin() / "pc-host_libs.x") << "greeter.dll\n";
  const std::string flags = "$(PKG_CONFIG_PATH=" + quoted((prefix_ / RW_LIBDIR / "pkgconfig").string()) +
                            " pkg-config --cflags --libs nexa)";
  // The language level comes from nexa.pc too.
  const auto built = shell(quoted(RW_CXX) + " -I" + quoted((examples_source() / "greeter" / "include").string()) +
                           " " + quoted((examples_source() / "host" / "host.cpp").string()) + " -o " +
                           quoted(host.string()) + " " + flags);
  ASSERT_EQ(built.exit_code, 0) << built.out;
  const auto run = shell("LD_LIBRARY_PATH=" + quoted((prefix_ / RW_LIBDIR).string()) + " " +
                         quoted(host.string()) + " pkg");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("hello, pkg (greeting 1)"), std::string::npos) << run.out;
}

TEST_F(InstalledExamples, TheInstalledCliFindsThePlugInThroughItsListFile) {
  // libnexa in the library folder; the plug-in, its libraries and the list file in the
  // private folder below it, which nexa searches.
  EXPECT_TRUE(fs::exists(prefix_ / RW_LIBDIR / "libnexa.so")) << "libnexa.so";
  for (const char* file : {"libutility.so", "libtagtree.so", "libwirekit.so", "libyuvbitmap.so",
                           "utility-cli_libs.x"}) {
    EXPECT_TRUE(fs::exists(prefix_ / RW_PRIVATEDIR / file)) << file;
    EXPECT_FALSE(fs::exists(prefix_ / RW_LIBDIR / file)) << file;
  }
  EXPECT_FALSE(fs::exists(prefix_ / "bin" / "utility-cli_libs.x"));
  const fs::path cli = prefix_ / "bin" / "utility-cli";
  // Two H.264 pictures in start-code form: a key picture (SPS, PPS, IDR) and a P picture.
  const std::string stream("\0\0\0\1\x67\x42\0\x1e\0\0\0\1\x68\xce\x3c\x80\0\0\0\1\x65\x88\x84\x21"
                           "\0\0\0\1\x41\x9a\x02\x07",
                           32);
  std::ofstream(*work_ / "two.h264", std::ios::binary) << stream;
  const auto recorded = shell(quoted(cli.string()) + " record " + quoted((*work_ / "two.h264").string()) +
                              " " + quoted((*work_ / "two.rkv").string()) + " --fps 5");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;
  const auto info = shell(quoted(cli.string()) + " --json info " + quoted((*work_ / "two.rkv").string()) +
                          " 2>/dev/null");
  EXPECT_EQ(info.exit_code, 0) << info.out;
  EXPECT_NE(info.out.find("\"version\":3"), std::string::npos) << info.out;
  const auto converter = shell(quoted((prefix_ / "bin" / "reelwright-cli").string()));
  EXPECT_EQ(converter.exit_code, 2) << "runs, and asks for recordings: " << converter.out;
}

// A recording with pictures, audio and an info frame at known times (version 2 stores the types
// as they are); the example must print each, in order, with its time from the first frame.
TEST_F(InstalledExamples, ThePlaybackHostPrintsEveryFrameOfARecordingWithItsTypeAndTime) {
  const std::uint32_t types[] = {1, 0, 2, 0, 0, 9, 2, 1, 0};
  rkvtools::RecordingPlan plan;
  plan.version = 2;
  plan.start_ms = 1'600'000'000'000ull;
  std::string expected;
  for (std::uint32_t k = 0; k < std::size(types); ++k) {
    plan.frames.push_back({types[k], plan.start_ms + 40 * k,
                           rkvtools::make_payload(24 + k, static_cast<std::uint8_t>(k)), {}});
    expected += "frame " + std::to_string(k) + ": type " + std::to_string(types[k]) + ", time " +
                std::to_string(40 * k) + " ms\n";
  }
  plan.end_ms = plan.start_ms + 40 * std::size(types);
  const fs::path recording = *work_ / "nine.rkv";
  ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(plan)));

  const auto run = shell(quoted((bin() / "recording-frames").string()) + " " + quoted(recording.string()));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("version 2, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(expected + "9 frames\n"), std::string::npos) << run.out;

  const auto missing = shell(quoted((bin() / "recording-frames").string()) + " " +
                             quoted((*work_ / "no-such.rkv").string()));
  EXPECT_EQ(missing.exit_code, 1) << missing.out;
  EXPECT_NE(missing.out.find("cannot open it"), std::string::npos) << missing.out;
}

// Each public header of the install compiles on its own, with the install's include folder alone:
// a host needs nothing of the sources (no rkv/, no private header of the plug-in).
TEST_F(InstalledExamples, EveryInstalledContractHeaderStandsOnItsOwn) {
  for (const char* folder : {"utility", "yuvbitmap", "tagtree", "wirekit"}) {
    ASSERT_TRUE(fs::is_directory(prefix_ / "include" / folder)) << folder;
    for (const auto& entry : fs::directory_iterator(prefix_ / "include" / folder)) {
      const std::string include = std::string(folder) + "/" + entry.path().filename().string();
      const auto compiled = shell("echo '#include <" + include + ">' | " + quoted(RW_CXX) +
                                  " -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I" +
                                  quoted((prefix_ / "include").string()) + " -x c++ -");
      EXPECT_EQ(compiled.exit_code, 0) << entry.path() << "\n" << compiled.out;
    }
  }
  EXPECT_TRUE(fs::exists(prefix_ / "include" / "utility" / "playback.h"));
}

TEST_F(InstalledExamples, TheInstallHoldsOnlyPublicHeaders) {
  // Users build against include/nexa alone: no header of the runtime's own sources is there.
  EXPECT_TRUE(fs::exists(prefix_ / "include" / "nexa" / "nexa.h"));
  for (const auto& entry : fs::recursive_directory_iterator(prefix_ / "include")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("nexa/src/"), std::string::npos) << entry.path();
  }
}

}  // namespace
