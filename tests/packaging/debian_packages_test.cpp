// The suite's Debian packages as a user receives them: made by cpack from this build into a
// folder of the test's own, read with dpkg-deb, and all unpacked into one tree that is not /usr
// (nothing is installed into the system), whose programs must run from there with their own
// libnexa.so and plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::quoted;
using testsupport::shell;

const std::string kRuntime = "reelwright-nexa";
const std::string kTools = "reelwright-tools";
const std::string kDevelopment = "reelwright-nexa-dev";

// The programs of the unpacked tree must find everything through their own paths.
const std::string kCleanEnv = "env -u LD_LIBRARY_PATH -u LD_PRELOAD ";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string usr(const std::string& relative) { return "usr/" + relative; }

// "libfoo1 (>= 1.0), bar | baz" -> {"libfoo1", "bar", "baz"}
std::set<std::string> package_names(const std::string& depends) {
  std::set<std::string> names;
  std::string entry;
  std::istringstream in(depends);
  while (std::getline(in, entry, ',')) {
    std::istringstream alternatives(entry);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
      const std::string name = trimmed(alternative.substr(0, alternative.find('(')));
      if (!name.empty()) names.insert(name);
    }
  }
  return names;
}

std::string dependency_on_runtime() { return kRuntime + " (= " + RW_VERSION + ")"; }

class DebianPackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new testsupport::TempDir();
    const fs::path out = *work_ / "packages";
    const auto made = shell(quoted(RW_CPACK) + " --config " +
                            quoted(std::string(RW_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                            quoted(out.string()));
    setup_log_ = made.out;
    if (made.exit_code != 0) return;
    root_ = *work_ / "unpacked";
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path().extension() != ".deb") continue;
      const auto name = shell("dpkg-deb -f " + quoted(entry.path().string()) + " Package");
      const auto unpacked = shell("dpkg-deb -x " + quoted(entry.path().string()) + " " +
                                  quoted(root_.string()));
      if (name.exit_code != 0 || unpacked.exit_code != 0) {
        setup_log_ += name.out + unpacked.out;
        return;
      }
      debs_[trimmed(name.out)] = entry.path();
    }
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "cpack or dpkg-deb failed:\n" << setup_log_; }

  static fs::path deb(const std::string& package) {
    const auto found = debs_.find(package);
    return found == debs_.end() ? fs::path() : found->second;
  }
  static std::string field(const std::string& package, const std::string& name) {
    return trimmed(shell("dpkg-deb -f " + quoted(deb(package).string()) + " " + name).out);
  }
  // The files and links a package lays out, as paths without the leading "./".
  static std::set<std::string> contents(const std::string& package) {
    std::set<std::string> files;
    std::istringstream listing(shell("dpkg-deb -c " + quoted(deb(package).string())).out);
    for (std::string line; std::getline(listing, line);) {
      if (line.empty() || line[0] == 'd') continue;
      std::string path = line.substr(line.find("./") + 2);
      path = path.substr(0, path.find(" -> "));
      files.insert(path);
    }
    return files;
  }
  static fs::path bin() { return root_ / "usr" / RW_BINDIR; }
  static fs::path lib() { return root_ / "usr" / RW_LIBDIR; }

  static testsupport::TempDir* work_;
  static fs::path root_;
  static std::map<std::string, fs::path> debs_;
  static std::string setup_log_;
  static bool ready_;
};

testsupport::TempDir* DebianPackages::work_ = nullptr;
fs::path DebianPackages::root_;
std::map<std::string, fs::path> DebianPackages::debs_;
std::string DebianPackages::setup_log_;
bool DebianPackages::ready_ = false;

TEST_F(DebianPackages, ThreePackagesEachHoldingItsComponentAndNothingElse) {
  std::set<std::string> made;
  for (const auto& [name, file] : debs_) made.insert(name);
  ASSERT_EQ(made, (std::set<std::string>{kRuntime, kTools, kDevelopment}));

  const std::string libdir = RW_LIBDIR;
  const std::string bindir = RW_BINDIR;
  std::set<std::string> development;
  const fs::path headers = fs::path(RW_SOURCE_DIR) / "nexa" / "include";
  for (const auto& entry : fs::recursive_directory_iterator(headers)) {
    if (entry.is_regular_file()) {
      development.insert(usr(std::string(RW_INCLUDEDIR) + "/" +
                             fs::relative(entry.path(), headers).generic_string()));
    }
  }
  const std::string config = std::string(RW_CONFIG).empty() ? "noconfig" : RW_CONFIG;
  for (const std::string& file : std::vector<std::string>{"nexaConfig.cmake", "nexaConfigVersion.cmake",
                                                          "nexaTargets.cmake",
                                                          "nexaTargets-" + config + ".cmake"}) {
    development.insert(usr(libdir + "/cmake/nexa/" + file));
  }
  development.insert(usr(libdir + "/pkgconfig/nexa.pc"));

  // Everything else the build makes (tests, benchmarks, the developer tools rkvgen and rkvinfo,
  // the test plug-ins) stays out: the lists are exact.
  const std::map<std::string, std::set<std::string>> expected = {
      {kRuntime, {usr(libdir + "/libnexa.so")}},
      {kTools,
       {usr(bindir + "/reelwright-cli"), usr(bindir + "/StreamPacker"), usr(bindir + "/reelwright"),
        usr(bindir + "/utility-cli"), usr(bindir + "/utility-cli_libs.x"),
        usr(libdir + "/libutility.so"), usr(libdir + "/libtagtree.so"),
        usr(libdir + "/libwirekit.so"), usr(libdir + "/libyuvbitmap.so")}},
      {kDevelopment, development},
  };
  for (const auto& [package, files] : expected) {
    EXPECT_EQ(contents(package), files) << package;
  }
}

TEST_F(DebianPackages, ControlFieldsNameTheVersionTheMaintainerAndTheDependencies) {
  const std::string architecture = trimmed(shell("dpkg --print-architecture").out);
  struct Case {
    std::string package;
    std::string section;
    bool needs_runtime;
    std::vector<std::string> debian_libraries;  // found by dpkg-shlibdeps, never listed by hand
  };
  const Case cases[] = {
      {kRuntime, "libs", false, {"libc6", "libstdc++6"}},
      {kTools,
       "video",
       true,
       {"libc6", "libstdc++6", "libavcodec59", "libavutil57", "libyuv0", "libpugixml1v5",
        "libqt6widgets6", "libqt6gui6", "libqt6core6"}},
      {kDevelopment, "libdevel", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_EQ(field(c.package, "Version"), RW_VERSION);
    EXPECT_EQ(field(c.package, "Architecture"), architecture);
    EXPECT_EQ(field(c.package, "Section"), c.section);
    const std::string maintainer = field(c.package, "Maintainer");
    EXPECT_NE(maintainer.find('<'), std::string::npos) << maintainer;
    EXPECT_NE(maintainer.find('>'), std::string::npos) << maintainer;
    EXPECT_GT(field(c.package, "Description").size(), 40u);

    const std::string depends = field(c.package, "Depends");
    EXPECT_EQ(depends.find(dependency_on_runtime()) != std::string::npos, c.needs_runtime) << depends;
    const auto names = package_names(depends);
    for (const auto& library : c.debian_libraries) {
      EXPECT_TRUE(names.count(library)) << library << " missing from: " << depends;
    }
    for (const auto& name : names) {
      EXPECT_TRUE(name == kRuntime || name.rfind("reelwright-", 0) != 0) << depends;
      // Whatever dpkg-shlibdeps named is a real package: the build linked against it here.
      if (name != kRuntime) {
        EXPECT_EQ(shell("dpkg-query -W " + quoted(name)).exit_code, 0) << name << " in " << depends;
      }
    }
  }
  EXPECT_EQ(package_names(field(kTools, "Recommends")).count("ffmpeg"), 1u);
}

TEST_F(DebianPackages, BinariesAreStrippedAndFindTheirLibrariesRelativeToThemselves) {
  const std::string runpath = std::string("[$ORIGIN/") + RW_BIN_TO_LIB + "]";
  int binaries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    char magic[4] = {};
    std::ifstream(entry.path(), std::ios::binary).read(magic, 4);
    if (std::string(magic, 4) != "\x7f" "ELF") continue;
    ++binaries;
    SCOPED_TRACE(entry.path().string());
    const auto dynamic = shell("readelf -d " + quoted(entry.path().string()));
    EXPECT_NE(dynamic.out.find("(RUNPATH)"), std::string::npos) << dynamic.out;
    EXPECT_NE(dynamic.out.find(runpath), std::string::npos) << dynamic.out;
    EXPECT_EQ(dynamic.out.find(RW_BUILD_DIR), std::string::npos) << dynamic.out;
    const auto sections = shell("readelf -S " + quoted(entry.path().string()));
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "not stripped";
  }
  EXPECT_EQ(binaries, 9) << "libnexa, four programs, the plug-in and three component libraries";
}

TEST_F(DebianPackages, UnpackedProgramsStartWithoutALibraryPath) {
  const auto help = shell(kCleanEnv + quoted((bin() / "utility-cli").string()) + " --help");
  EXPECT_EQ(help.exit_code, 0) << help.out;
  EXPECT_NE(help.out.find("SUBCOMMAND"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("record"), std::string::npos) << help.out;

  const auto info_help = shell(kCleanEnv + quoted((bin() / "utility-cli").string()) + " info --help");
  EXPECT_EQ(info_help.exit_code, 0) << info_help.out;

  const auto converter = shell(kCleanEnv + quoted((bin() / "reelwright-cli").string()));
  EXPECT_EQ(converter.exit_code, 2) << converter.out;
  EXPECT_NE(converter.out.find("usage: reelwright-cli"), std::string::npos) << converter.out;

  // The window needs a display to run; short of that, every library it links must resolve.
  const auto window = shell(kCleanEnv + "ldd " + quoted((bin() / "reelwright").string()));
  EXPECT_EQ(window.exit_code, 0) << window.out;
  EXPECT_EQ(window.out.find("not found"), std::string::npos) << window.out;
}

TEST_F(DebianPackages, UnpackedToolsRecordInspectCaptureAndConvertWithTheirOwnLibraries) {
  if (shell("command -v ffmpeg && command -v ffprobe").exit_code != 0) GTEST_SKIP() << "no ffmpeg";
  const fs::path folder = *work_ / "recordings";
  fs::create_directories(folder);
  const std::string in = "cd " + quoted(folder.string()) + " && " + kCleanEnv;
  const std::string cli = quoted((bin() / "utility-cli").string());

  const auto clip = shell(in + "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25"
                               " -frames:v 25 -pix_fmt yuv420p -c:v libx264 -x264-params aud=1 -g 25"
                               " -f h264 clip.h264");
  ASSERT_EQ(clip.exit_code, 0) << clip.out;

  const auto recorded = shell(in + cli + " record clip.h264 cam.rkv --fps 25");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;

  // The loader's own trace shows where libnexa, the plug-in and its libraries were taken from.
  const auto info = shell(in + "LD_DEBUG=libs " + cli + " --json info cam.rkv");
  EXPECT_EQ(info.exit_code, 0) << info.out;
  EXPECT_NE(info.out.find("\"version\":3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("lib (utility.dll) loaded!"), std::string::npos) << info.out;
  std::map<std::string, fs::path> initialised;
  std::istringstream trace(info.out);
  for (std::string line; std::getline(trace, line);) {
    const auto at = line.find("calling init: ");
    if (at == std::string::npos) continue;
    const fs::path library = trimmed(line.substr(at + 14));
    initialised[library.filename().string()] = fs::weakly_canonical(library);
  }
  for (const char* library : {"libnexa.so", "libutility.so", "libtagtree.so", "libwirekit.so",
                              "libyuvbitmap.so"}) {
    EXPECT_EQ(initialised[library], fs::weakly_canonical(lib() / library)) << info.out;
  }

  const auto captured = shell(in + cli + " capture cam.rkv --at 0.5 frame.bmp");
  ASSERT_EQ(captured.exit_code, 0) << captured.out;
  std::ifstream bitmap(folder / "frame.bmp", std::ios::binary);
  char signature[2] = {};
  bitmap.read(signature, 2);
  EXPECT_EQ(std::string(signature, 2), "BM");
  EXPECT_EQ(fs::file_size(folder / "frame.bmp"), 54u + 160u * 120u * 4u);

  // H.264 goes through the StreamPacker beside the converter.
  const auto converted = shell(in + quoted((bin() / "reelwright-cli").string()) + " cam.rkv");
  ASSERT_EQ(converted.exit_code, 0) << converted.out;
  EXPECT_NE(converted.out.find("StreamPacker: " + (bin() / "StreamPacker").string()), std::string::npos)
      << converted.out;
  const auto probe = shell(in + "ffprobe -v error -count_frames -select_streams v:0 -show_entries"
                                " stream=codec_name,nb_read_frames -of csv=p=0 cam.avi");
  EXPECT_EQ(probe.exit_code, 0) << probe.out;
  EXPECT_EQ(trimmed(probe.out), "h264,25");
}

}  // namespace
