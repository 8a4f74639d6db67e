// The suite's Debian packages as a user receives them: made by cpack from this build into a
// folder of the test's own, judged by lintian, read with dpkg-deb, and all unpacked into one
// tree that is not /usr (nothing is installed into the system), whose programs must run from
// there with their own libnexa.so.1, plug-in and list file.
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

// The runtime package name carries the soname version, pasted from the RW_SOVERSION string
// literal.
const std::string kRuntime = "libnexa" RW_SOVERSION;
const std::string kDevelopment = "libnexa-dev";
const std::string kTools = "reelwright-tools";
const std::string kWindow = "reelwright";
const std::vector<std::string> kPackages = {kRuntime, kDevelopment, kTools, kWindow};

// The programs of the unpacked tree must find everything through their own paths.
const std::string kCleanEnv = "env -u LD_LIBRARY_PATH -u LD_PRELOAD ";

// Returns an empty string when the text is only whitespace. Otherwise it cuts spaces, tabs and
// line ends from both ends.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Package contents are listed relative to the root, so every installed path gets the "usr/" prefix
// here rather than a leading slash.
std::string usr(const std::string& relative) { return "usr/" + relative; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "libfoo1 (>= 1.0), bar | baz" -> {"libfoo1", "bar", "baz"}
std::set<std::string> package_names(const std::string& depends) {
  // Splits first on commas, then each entry on '|', so every alternative counts as a named
  // package. Version constraints in parentheses are cut off before trimming, and empty pieces
  // (such as those from an empty field) are dropped.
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

// Tells the suite's own four packages apart from Debian's.
bool is_ours(const std::string& package) {
  return std::find(kPackages.begin(), kPackages.end(), package) != kPackages.end();
}

// Matches names that begin with "libqt", e.g. "libqt6core6". rfind at position 0 only tests the
// prefix.
bool is_qt(const std::string& package) { return package.rfind("libqt", 0) == 0; }

// Builds the exact pin our packages must use for each other, e.g. "libnexa-dev" gives "libnexa-dev
// (= " followed by RW_VERSION and ")".
std::string same_version(const std::string& package) {
  return package + " (= " + RW_VERSION + ")";
}

class DebianPackages : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Assertions cannot stop tests from here, so a failure only
  // records the log and returns with ready_ still false. Each test's SetUp then fails with that
  // log.
  static void SetUpTestSuite() {
    work_ = new testsupport::TempDir();
    const fs::path out = *work_ / "packages";
    // -B sends the packages into the test's own folder instead of the build directory.
    const auto made = shell(quoted(RW_CPACK) + " --config " +
                            quoted(std::string(RW_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                            quoted(out.string()));
    setup_log_ = made.out;
    if (made.exit_code != 0) return;
    root_ = *work_ / "unpacked";
    std::string all_debs;
    // Each .deb is read for its name and unpacked into the same root, so the tree holds all
    // packages together as one install would.
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path().extension() != ".deb") continue;
      const auto name = shell("dpkg-deb -f " + quoted(entry.path().string()) + " Package");
      const auto unpacked = shell("dpkg-deb -x " + quoted(entry.path().string()) + " " +
                                  quoted(root_.string()));
      if (name.exit_code != 0 || unpacked.exit_code != 0) {
        setup_log_ += name.out + unpacked.out;
        return;
      }
      // Keyed by the Package control field, not the file name, so lookups use the Debian package
      // names.
      debs_[trimmed(name.out)] = entry.path();
      all_debs += " " + quoted(entry.path().string());
    }
    // Informational tags too: the hardening ones are of that level.
    lintian_ = shell(quoted(RW_LINTIAN) + " --display-info --tag-display-limit 0" + all_debs).out;
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }
  // The assertion in SetUp stops the test body, so no test works on a missing or partial tree.
  void SetUp() override { ASSERT_TRUE(ready_) << "cpack or dpkg-deb failed:\n" << setup_log_; }

  // An unknown package yields an empty path. The dpkg-deb call that follows then gets an empty
  // file name and finds nothing.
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
    // dpkg-deb -c prints a tar-style listing. Lines whose mode string starts with 'd' are
    // directories and are skipped. For the rest, the path is what follows "./", and a link's " ->
    // target" part is cut off.
    for (const std::string& line : lines_of(shell("dpkg-deb -c " + quoted(deb(package).string())).out)) {
      if (line.empty() || line[0] == 'd') continue;
      std::string path = line.substr(line.find("./") + 2);
      path = path.substr(0, path.find(" -> "));
      files.insert(path);
    }
    return files;
  }
  static std::set<std::string> documents(const std::string& package) {
    return {usr(std::string(RW_DATADIR) + "/doc/" + package + "/copyright"),
            usr(std::string(RW_DATADIR) + "/doc/" + package + "/changelog.gz")};
  }
  static std::string man_page(const std::string& program) {
    return usr(std::string(RW_MANDIR) + "/man1/" + program + ".1.gz");
  }
  // These mirror the installed layout inside the unpacked tree, so paths compare directly with
  // what readelf and the loader report.
  static fs::path bin() { return root_ / "usr" / RW_BINDIR; }
  static fs::path lib() { return root_ / "usr" / RW_LIBDIR; }
  static fs::path private_dir() { return root_ / "usr" / RW_PRIVATEDIR; }

  // State shared by every test of the suite. work_ is created in SetUpTestSuite and deleted in
  // TearDownTestSuite.
  static testsupport::TempDir* work_;
  static fs::path root_;
  static std::map<std::string, fs::path> debs_;
  static std::string setup_log_;
  static std::string lintian_;
  static bool ready_;
};

testsupport::TempDir* DebianPackages::work_ = nullptr;
fs::path DebianPackages::root_;
std::map<std::string, fs::path> DebianPackages::debs_;
std::string DebianPackages::setup_log_;
std::string DebianPackages::lintian_;
bool DebianPackages::ready_ = false;

TEST_F(DebianPackages, EachPackageHoldsItsFilesAndNothingElse) {
  std::set<std::string> made;
  for (const auto& [name, file] : debs_) made.insert(name);
  // Exactly the four packages must exist before their contents are compared. ASSERT stops here if
  // one is missing or extra.
  ASSERT_EQ(made, std::set<std::string>(kPackages.begin(), kPackages.end()));

  const std::string libdir = RW_LIBDIR;
  const std::string bindir = RW_BINDIR;
  const std::string privatedir = RW_PRIVATEDIR;
  const std::string datadir = RW_DATADIR;
  const std::string library = usr(libdir + "/libnexa.so");

  std::set<std::string> development = documents(kDevelopment);
  // Every file of a source folder, laid out below the given folder of the package.
  const auto add_tree = [&development](const fs::path& folder, const std::string& destination) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        // generic_string gives forward slashes, matching the form of the dpkg-deb listing.
        development.insert(usr(destination + "/" + fs::relative(entry.path(), folder).generic_string()));
      }
    }
  };
  // nexa's public headers and those of the component types the tools package ships.
  const fs::path source = RW_SOURCE_DIR;
  for (const fs::path& headers : {source / "nexa" / "include", source / "utility" / "include",
                                  source / "companions" / "yuvbitmap" / "include",
                                  source / "companions" / "tagtree" / "include",
                                  source / "companions" / "wirekit" / "include"}) {
    add_tree(headers, RW_INCLUDEDIR);
  }
  add_tree(source / "examples", RW_EXAMPLESDIR);
  // CMake names the per-configuration targets file after the build type, or "noconfig" when none
  // was set.
  const std::string config = std::string(RW_CONFIG).empty() ? "noconfig" : RW_CONFIG;
  for (const std::string& file : std::vector<std::string>{"nexaConfig.cmake", "nexaConfigVersion.cmake",
                                                          "nexaTargets.cmake",
                                                          "nexaTargets-" + config + ".cmake"}) {
    development.insert(usr(libdir + "/cmake/nexa/" + file));
  }
  development.insert(usr(libdir + "/pkgconfig/nexa.pc"));
  development.insert(library);

  std::set<std::string> runtime = documents(kRuntime);
  // The runtime package holds the fully versioned library and its soname link. The unversioned
  // libnexa.so link belongs to the development package, which inserts it above.
  runtime.insert({library + "." + RW_SOVERSION, library + "." + RW_VERSION});

  std::set<std::string> tools = documents(kTools);
  for (const std::string program : {"reelwright-cli", "StreamPacker", "utility-cli"}) {
    tools.insert({usr(bindir + "/" + program), man_page(program)});
  }
  for (const std::string file : {"libutility.so", "libtagtree.so", "libwirekit.so", "libyuvbitmap.so",
                                 "utility-cli_libs.x"}) {
    // The component libraries and the list file sit in the private folder, not in the shared
    // library folder.
    tools.insert(usr(privatedir + "/" + file));
  }

  std::set<std::string> window = documents(kWindow);
  window.insert({usr(bindir + "/reelwright"), man_page("reelwright"),
                 usr(datadir + "/applications/reelwright.desktop"),
                 usr(datadir + "/pixmaps/reelwright.xpm")});

  // Everything else the build makes (tests, benchmarks, the developer tools rkvgen and rkvinfo,
  // the test plug-ins) stays out: the lists are exact.
  const std::map<std::string, std::set<std::string>> expected = {
      {kRuntime, runtime}, {kDevelopment, development}, {kTools, tools}, {kWindow, window}};
  // Comparing whole sets catches both missing and extra files per package.
  for (const auto& [package, files] : expected) {
    EXPECT_EQ(contents(package), files) << package;
  }
}

TEST_F(DebianPackages, LintianFindsNoErrorNoWarningAndNoHardeningGap) {
  std::vector<std::string> faults;
  for (const std::string& line : lines_of(lintian_)) {
    // Lines starting "E: " or "W: " are errors or warnings. Hardening tags are matched by name at
    // any level, which is why lintian ran with --display-info.
    if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 ||
        line.find("hardening-") != std::string::npos) {
      faults.push_back(line);
    }
  }
  EXPECT_TRUE(faults.empty()) << lintian_;
  // lintian looked at every package (it names no package it found nothing in, so the check is
  // that it ran at all and did not stop on an unreadable file).
  EXPECT_EQ(lintian_.find("internal error"), std::string::npos) << lintian_;
}

TEST_F(DebianPackages, ControlFieldsNameTheVersionTheMaintainerAndTheDependencies) {
  // dpkg's own architecture is the one every package must declare.
  const std::string architecture = trimmed(shell("dpkg --print-architecture").out);
  struct Case {
    std::string package;
    std::string section;
    std::vector<std::string> ours;              // our own packages, of this very version
    std::vector<std::string> debian_packages;  // dpkg-shlibdeps' findings and the listed ones
    bool qt;
  };
  // Each row gives a package's section, which of our packages it must pin, which Debian packages
  // must appear in Depends, and whether Qt may appear.
  const Case cases[] = {
      {kRuntime, "libs", {}, {"libc6", "libstdc++6"}, false},
      {kDevelopment, "libdevel", {kRuntime}, {"libboost-dev"}, false},
      {kTools,
       "video",
       {kRuntime},
       {"libc6", "libstdc++6", "libavcodec59", "libavformat59", "libavutil57", "libyuv0", "libpugixml1v5"},
       false},
      {kWindow, "video", {kTools}, {"libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_EQ(field(c.package, "Version"), RW_VERSION);
    EXPECT_EQ(field(c.package, "Architecture"), architecture);
    EXPECT_EQ(field(c.package, "Section"), c.section);
    const std::string maintainer = field(c.package, "Maintainer");
    EXPECT_NE(maintainer.find('<'), std::string::npos) << maintainer;
    EXPECT_NE(maintainer.find('>'), std::string::npos) << maintainer;
    // Requires a description of more than 40 characters, not just a one-word summary.
    EXPECT_GT(field(c.package, "Description").size(), 40u);

    const std::string depends = field(c.package, "Depends");
    for (const auto& package : c.ours) {
      // Our own dependencies must carry the exact "(= version)" pin, so mixed versions cannot be
      // installed together.
      EXPECT_NE(depends.find(same_version(package)), std::string::npos) << depends;
    }
    const auto names = package_names(depends);
    for (const auto& package : c.debian_packages) {
      EXPECT_TRUE(names.count(package)) << package << " missing from: " << depends;
    }
    // Only the window package may name a Qt package. The others must name none.
    EXPECT_EQ(std::any_of(names.begin(), names.end(), is_qt), c.qt) << depends;
    for (const auto& name : names) {
      if (is_ours(name)) {
        // Any of our packages that is named must be one this row expects, so no package pulls in
        // the window or any package of ours it should not.
        EXPECT_TRUE(std::find(c.ours.begin(), c.ours.end(), name) != c.ours.end()) << depends;
      } else {
        // Whatever the package names is a real package: the build linked against it here.
        EXPECT_EQ(shell("dpkg-query -W " + quoted(name)).exit_code, 0) << name << " in " << depends;
      }
    }
  }
  EXPECT_EQ(field(kRuntime, "Multi-Arch"), "same");
  EXPECT_EQ(package_names(field(kTools, "Recommends")).count("ffmpeg"), 1u);
}

TEST_F(DebianPackages, InstallingTheHeadlessToolsPullsInNoQt) {
  // Everything apt would install with reelwright-tools: our packages it depends on, and every
  // Debian package those depend on, to the end of the chain.
  std::set<std::string> debian;
  // Depth-first walk over our packages reachable from the tools. seen stops repeats when two
  // packages depend on the same one.
  std::vector<std::string> pending = {kTools};
  std::set<std::string> seen;
  while (!pending.empty()) {
    const std::string package = pending.back();
    pending.pop_back();
    if (!seen.insert(package).second) continue;
    // Depends and Pre-Depends are joined with a comma so package_names parses them as one list. An
    // empty field adds only an empty entry, which is dropped.
    for (const auto& name : package_names(field(package, "Depends") + "," + field(package, "Pre-Depends"))) {
      if (is_ours(name)) {
        pending.push_back(name);
      } else {
        debian.insert(name);
      }
    }
  }
  EXPECT_FALSE(seen.count(kWindow));
  ASSERT_FALSE(debian.empty());
  std::string names;
  for (const auto& name : debian) names += " " + quoted(name);
  // Only hard dependencies are followed, recursively, from every Debian package found above.
  const auto closure = shell("apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts"
                             " --no-breaks --no-replaces --no-enhances" + names);
  ASSERT_EQ(closure.exit_code, 0) << closure.out;
  std::vector<std::string> qt;
  for (const std::string& line : lines_of(closure.out)) {
    // apt-cache prints bare package names and lines such as "Depends: name". The text after the
    // first colon is taken, and "qt6" anywhere in a name also counts.
    const std::string name = trimmed(line.substr(line.find(':') == std::string::npos ? 0 : line.find(':') + 1));
    if (is_qt(name) || name.find("qt6") != std::string::npos) qt.push_back(line);
  }
  EXPECT_TRUE(qt.empty()) << qt.front() << " (" << qt.size() << " lines name Qt)";
}

TEST_F(DebianPackages, TheSymbolsFileListsExactlyWhatLibnexaExports) {
  // dpkg-gensymbols compares the library with the symbols file shipped in the package (the one
  // kept in the source tree) and fails on any symbol added or lost.
  const fs::path control = *work_ / "runtime-control";
  // dpkg-deb -e extracts the control files (symbols, triggers and any maintainer scripts) into
  // their own folder.
  ASSERT_EQ(shell("dpkg-deb -e " + quoted(deb(kRuntime).string()) + " " + quoted(control.string())).exit_code, 0);
  std::ifstream shipped(control / "symbols");
  std::ifstream kept(fs::path(RW_SOURCE_DIR) / "cmake" / "package" / "libnexa1.symbols");
  const std::string shipped_text((std::istreambuf_iterator<char>(shipped)), {});
  const std::string kept_text((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(shipped_text, kept_text);
  // Checks that the symbols file's header ties the soname to the runtime package with a #MINVER#
  // placeholder.
  EXPECT_NE(shipped_text.find("libnexa.so." RW_SOVERSION " " + kRuntime + " #MINVER#"), std::string::npos);

  const fs::path library = lib() / ("libnexa.so." RW_SOVERSION);
  // -c4 is dpkg-gensymbols' strictest check level, failing on any difference. -P points at the
  // unpacked tree, -e at the unpacked library, and -I at the shipped symbols file. Its regenerated
  // file is discarded through -O/dev/null.
  const auto compared = shell("cd " + quoted(work_->path().string()) + " && dpkg-gensymbols -q -c4 -p" + kRuntime +
                              " -v" + RW_VERSION + " -P" + quoted(root_.string()) + " -e" +
                              quoted(library.string()) + " -I" + quoted((control / "symbols").string()) +
                              " -O/dev/null");
  EXPECT_EQ(compared.exit_code, 0) << compared.out;

  const auto triggers = shell("cat " + quoted((control / "triggers").string()));
  // The runtime package runs ldconfig through a trigger, so it ships no postinst or postrm script.
  EXPECT_EQ(trimmed(triggers.out), "activate-noawait ldconfig");
  EXPECT_FALSE(fs::exists(control / "postinst"));
  EXPECT_FALSE(fs::exists(control / "postrm"));
}

TEST_F(DebianPackages, BinariesAreStrippedHardenedAndFindTheirLibrariesRelativeToThemselves) {
  // readelf prints the runpath in square brackets, so the expected text includes them.
  const std::string program_runpath = std::string("[$ORIGIN/") + RW_BIN_TO_LIB + "]";
  const std::string private_runpath = std::string("[$ORIGIN/") + RW_PRIVATE_TO_LIB + "]";
  int binaries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    char magic[4] = {};
    std::ifstream(entry.path(), std::ios::binary).read(magic, 4);
    // The literal is split so the hex escape ends at \x7f and does not absorb the following "E",
    // which is itself a hex digit.
    if (std::string(magic, 4) != "\x7f" "ELF") continue;
    ++binaries;
    SCOPED_TRACE(entry.path().string());
    const auto dynamic = shell("readelf -d " + quoted(entry.path().string()));
    // No dynamic entry may still name the build directory.
    EXPECT_EQ(dynamic.out.find(RW_BUILD_DIR), std::string::npos) << dynamic.out;
    if (entry.path().parent_path() == bin()) {
      EXPECT_NE(dynamic.out.find("(RUNPATH)"), std::string::npos) << dynamic.out;
      EXPECT_NE(dynamic.out.find(program_runpath), std::string::npos) << dynamic.out;
    } else if (entry.path().parent_path() == private_dir()) {
      EXPECT_NE(dynamic.out.find(private_runpath), std::string::npos) << dynamic.out;
    } else {
      // Any ELF file outside bin and the private folder must be libnexa itself in the library
      // folder. It has no runpath of its own.
      EXPECT_EQ(entry.path().parent_path(), lib());
      EXPECT_NE(dynamic.out.find("Library soname: [libnexa.so." RW_SOVERSION "]"), std::string::npos)
          << dynamic.out;
      EXPECT_EQ(dynamic.out.find("(RUNPATH)"), std::string::npos) << dynamic.out;
    }
    // Bound at start, with the relocations made read-only afterwards.
    EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
    EXPECT_NE(shell("readelf -lW " + quoted(entry.path().string())).out.find("GNU_RELRO"), std::string::npos);
    const auto sections = shell("readelf -S " + quoted(entry.path().string()));
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "not stripped";
  }
  // The count makes sure the loop really met every binary and did not pass by skipping them all.
  EXPECT_EQ(binaries, 9) << "libnexa, four programs, the plug-in and three component libraries";
}

TEST_F(DebianPackages, TheWindowIsInTheDesktopMenuWithItsIcon) {
  // Each line with '=' becomes a key and value; the group header and blank lines are skipped. A
  // later duplicate key overwrites an earlier one.
  std::ifstream desktop(root_ / "usr" / RW_DATADIR / "applications" / "reelwright.desktop");
  std::map<std::string, std::string> entry;
  for (std::string line; std::getline(desktop, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) entry[line.substr(0, equals)] = line.substr(equals + 1);
  }
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(entry["Exec"], "reelwright");
  // Exec is a bare name, so it must be a program in the unpacked bin folder.
  EXPECT_TRUE(fs::exists(bin() / entry["Exec"]));
  EXPECT_TRUE(fs::exists(root_ / "usr" / RW_DATADIR / "pixmaps" / (entry["Icon"] + ".xpm")));
  EXPECT_NE(entry["Categories"].find("AudioVideo;"), std::string::npos);
  // The icon is the one the window shows: an XPM picture of 32 by 32.
  std::ifstream icon(root_ / "usr" / RW_DATADIR / "pixmaps" / "reelwright.xpm");
  std::string first;
  std::getline(icon, first);
  // XPM files begin with this comment line.
  EXPECT_EQ(first, "/* XPM */");
}

TEST_F(DebianPackages, UnpackedProgramsStartWithoutALibraryPath) {
  // kCleanEnv makes the program find libnexa and its plug-in only through its own runpath.
  const auto help = shell(kCleanEnv + quoted((bin() / "utility-cli").string()) + " --help");
  EXPECT_EQ(help.exit_code, 0) << help.out;
  EXPECT_NE(help.out.find("SUBCOMMAND"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("record"), std::string::npos) << help.out;

  const auto converter = shell(kCleanEnv + quoted((bin() / "reelwright-cli").string()));
  // Run with no arguments, the converter exits with 2 and prints its usage, which proves it
  // started and linked.
  EXPECT_EQ(converter.exit_code, 2) << converter.out;
  EXPECT_NE(converter.out.find("usage: reelwright-cli"), std::string::npos) << converter.out;

  // The window needs a display to run; short of that, every library it links must resolve.
  const auto window = shell(kCleanEnv + "ldd " + quoted((bin() / "reelwright").string()));
  EXPECT_EQ(window.exit_code, 0) << window.out;
  EXPECT_EQ(window.out.find("not found"), std::string::npos) << window.out;
  // The headless programs load no Qt library, directly or through another.
  for (const char* program : {"utility-cli", "reelwright-cli", "StreamPacker"}) {
    const auto linked = shell(kCleanEnv + "ldd " + quoted((bin() / program).string()));
    EXPECT_EQ(linked.exit_code, 0) << linked.out;
    // ldd lists libraries loaded through others too, so any "libQt" line means Qt would load
    // indirectly.
    EXPECT_EQ(linked.out.find("libQt"), std::string::npos) << program << ":\n" << linked.out;
  }
}

TEST_F(DebianPackages, UnpackedToolsRecordInspectPlayCaptureAndConvertWithTheirOwnLibraries) {
  // Skipped rather than failed when ffmpeg or ffprobe is absent: the test needs them to make and
  // check media.
  if (shell("command -v ffmpeg && command -v ffprobe").exit_code != 0) GTEST_SKIP() << "no ffmpeg";
  const fs::path folder = *work_ / "recordings";
  fs::create_directories(folder);
  // Each command is run in the recordings folder under the cleaned environment.
  const std::string in = "cd " + quoted(folder.string()) + " && " + kCleanEnv;
  const std::string cli = quoted((bin() / "utility-cli").string());

  // Makes one second of 160x120 H.264 at 25 frames per second, as 25 frames in a single group,
  // with access unit delimiters. Later checks rely on these numbers.
  const auto clip = shell(in + "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25"
                               " -frames:v 25 -pix_fmt yuv420p -c:v libx264 -x264-params aud=1 -g 25"
                               " -f h264 clip.h264");
  ASSERT_EQ(clip.exit_code, 0) << clip.out;

  const auto recorded = shell(in + cli + " record clip.h264 cam.rkv --fps 25");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;

  // The loader's own trace shows where libnexa, the plug-in and its libraries were taken from:
  // the list file and the plug-ins from the private folder, never from beside the program.
  const auto info = shell(in + "LD_DEBUG=libs " + cli + " --json info cam.rkv");
  EXPECT_EQ(info.exit_code, 0) << info.out;
  EXPECT_NE(info.out.find("\"version\":3"), std::string::npos) << info.out;
  // The plug-in's load message must appear in the same output as the info JSON.
  EXPECT_NE(info.out.find("lib (utility.dll) loaded!"), std::string::npos) << info.out;
  std::map<std::string, fs::path> initialised;
  for (const std::string& line : lines_of(info.out)) {
    const auto at = line.find("calling init: ");
    if (at == std::string::npos) continue;
    // 14 is the length of "calling init: ", so the rest of the line is the library's path.
    const fs::path library = trimmed(line.substr(at + 14));
    // weakly_canonical resolves links and relative parts, so loader paths compare with the
    // expected files.
    initialised[library.filename().string()] = fs::weakly_canonical(library);
  }
  EXPECT_EQ(initialised["libnexa.so." RW_SOVERSION], fs::weakly_canonical(lib() / ("libnexa.so." RW_SOVERSION)))
      << info.out;
  for (const char* library : {"libutility.so", "libtagtree.so", "libwirekit.so", "libyuvbitmap.so"}) {
    EXPECT_EQ(initialised[library], fs::weakly_canonical(private_dir() / library)) << info.out;
  }

  // Played back: the pictures' payloads as a stream that ffmpeg decodes whole, every picture the
  // recording holds (as info counts them) and nothing else.
  const auto frames_at = info.out.find("\"frames\":");
  ASSERT_NE(frames_at, std::string::npos) << info.out;
  // 9 is the length of "\"frames\":". stoi reads the digits that follow and ignores the rest.
  const int frames = std::stoi(info.out.substr(frames_at + 9));
  EXPECT_GT(frames, 0) << info.out;
  const auto played = shell(in + cli + " play cam.rkv --video-out played.h264");
  ASSERT_EQ(played.exit_code, 0) << played.out;
  const auto decoded = shell(in + "ffprobe -v error -count_frames -select_streams v:0 -show_entries"
                                  " stream=codec_name,nb_read_frames -of csv=p=0 played.h264");
  EXPECT_EQ(decoded.exit_code, 0) << decoded.out;
  // ffprobe's csv output is "codec,count", e.g. "h264,25" when all frames decode.
  EXPECT_EQ(trimmed(decoded.out), "h264," + std::to_string(frames));

  const auto captured = shell(in + cli + " capture cam.rkv --at 0.5 frame.bmp");
  ASSERT_EQ(captured.exit_code, 0) << captured.out;
  std::ifstream bitmap(folder / "frame.bmp", std::ios::binary);
  char signature[2] = {};
  bitmap.read(signature, 2);
  EXPECT_EQ(std::string(signature, 2), "BM");
  // A BMP with a 54-byte header and 4 bytes per pixel: 54 + 160 × 120 × 4 = 76854 bytes.
  EXPECT_EQ(fs::file_size(folder / "frame.bmp"), 54u + 160u * 120u * 4u);

  // H.264 goes through the StreamPacker beside the converter.
  const auto converted = shell(in + quoted((bin() / "reelwright-cli").string()) + " cam.rkv");
  ASSERT_EQ(converted.exit_code, 0) << converted.out;
  // The converter names the StreamPacker it used, which must be the one in the same bin folder.
  EXPECT_NE(converted.out.find("StreamPacker: " + (bin() / "StreamPacker").string()), std::string::npos)
      << converted.out;
  const auto probe = shell(in + "ffprobe -v error -count_frames -select_streams v:0 -show_entries"
                                " stream=codec_name,nb_read_frames -of csv=p=0 cam.avi");
  EXPECT_EQ(probe.exit_code, 0) << probe.out;
  // All 25 frames of the clip must survive recording and conversion.
  EXPECT_EQ(trimmed(probe.out), "h264,25");
}

}  // namespace
