/*
 * Checks how nexa turns a program path into the names of its library list file and how it turns a
 * library name into the paths it tries to load. Each test is a table of inputs with the exact path
 * or ordered path list expected, built with platform::Path so that folder separators match the
 * platform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nexa/src/library_names.h"

namespace {

using platform::Path;

// The list file name is the executable's file name with its last extension cut off and "_libs.x"
// added. For example, "app.tar.exe" becomes "app.tar_libs.x". A dot in a folder such as "my.dir"
// is left alone, and an empty path gives an empty result.
TEST(NexaListFile, ReplacesOnlyTheFileNamesExtension) {
  const Path root = Path("top") / "my.dir";
  struct Case {
    Path executable;
    Path list;
  };
  const Case cases[] = {
      {root / "app.exe", root / "app_libs.x"},
      {root / "app", root / "app_libs.x"},  // a dot in a folder name is not an extension
      {root / "app.tar.exe", root / "app.tar_libs.x"},
      {Path("app.exe"), Path("app_libs.x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nexa::list_file_path(c.executable), c.list) << c.executable.string();
  }
  EXPECT_TRUE(nexa::list_file_path(Path()).empty());
}

// The candidates are tried in order: first the file beside the program, then the same file name
// inside the private folder.
TEST(NexaListFile, BesideTheProgramFirstThenInThePrivateFolder) {
  const Path program = Path("usr") / "bin" / "utility-cli";
  const Path private_dir = Path("usr") / "lib" / "x86_64-linux-gnu" / "reelwright";
  EXPECT_EQ(nexa::list_file_candidates(program, private_dir),
            (std::vector<Path>{Path("usr") / "bin" / "utility-cli_libs.x",
                               private_dir / "utility-cli_libs.x"}));
  // Without a private folder (Windows, or nexa's own file unknown) only the one beside it.
  EXPECT_EQ(nexa::list_file_candidates(program, Path()),
            (std::vector<Path>{Path("usr") / "bin" / "utility-cli_libs.x"}));
  // With no program path there is nothing to look beside, so the list is empty even when a private
  // folder is given.
  EXPECT_TRUE(nexa::list_file_candidates(Path(), private_dir).empty());
}

// A bare name ending in ".dll" in any case becomes "lib" + stem + ".so", keeping the stem's case.
// It is tried in the nexa folder, then the executable's folder, then as a bare name for the system
// search.
TEST(NexaLibraryNames, DllNamesMapToSharedObjects) {
  const Path nexa_dir = Path("opt") / "nexa";
  const Path exe_dir = Path("opt") / "app";
  const Path none;
  using Names = std::vector<std::string>;
  EXPECT_EQ(nexa::library_candidates("tagtree.dll", none, nexa_dir, exe_dir, true),
            (Names{(nexa_dir / "libtagtree.so").string(), (exe_dir / "libtagtree.so").string(),
                   "libtagtree.so"}));
  // When the nexa folder and the executable's folder are the same, that folder appears only once.
  EXPECT_EQ(nexa::library_candidates("WireKit.DLL", none, nexa_dir, nexa_dir, true),
            (Names{(nexa_dir / "libWireKit.so").string(), "libWireKit.so"}));
  EXPECT_EQ(nexa::library_candidates("x/y/tagtree.dll", none, nexa_dir, exe_dir, true),
            (Names{"x/y/libtagtree.so"}));
  EXPECT_EQ(nexa::library_candidates("libfoo.so", none, nexa_dir, exe_dir, true), (Names{"libfoo.so"}));
  // A name that is only the extension has no stem, so it is passed through as it is.
  EXPECT_EQ(nexa::library_candidates(".dll", none, nexa_dir, exe_dir, true), (Names{".dll"}));
  // When the last argument is false, no mapping is done and the name is returned unchanged.
  EXPECT_EQ(nexa::library_candidates("tagtree.dll", none, nexa_dir, exe_dir, false),
            (Names{"tagtree.dll"}));
}

TEST(NexaLibraryNames, ThePrivateFolderComesBeforeThePublicLibraryFolder) {
  // An unrelated libutility.so in the system's library folder must not win over the suite's own.
  const Path nexa_dir = Path("usr") / "lib" / "x86_64-linux-gnu";
  const Path private_dir = nexa_dir / "reelwright";
  const Path exe_dir = Path("usr") / "bin";
  using Names = std::vector<std::string>;
  EXPECT_EQ(nexa::library_candidates("utility.dll", private_dir, nexa_dir, exe_dir, true),
            (Names{(private_dir / "libutility.so").string(), (nexa_dir / "libutility.so").string(),
                   (exe_dir / "libutility.so").string(), "libutility.so"}));
  // A name with a folder or a name that is not a DLL name is left to the caller's choice.
  EXPECT_EQ(nexa::library_candidates("x/utility.dll", private_dir, nexa_dir, exe_dir, true),
            (Names{"x/libutility.so"}));
  EXPECT_EQ(nexa::library_candidates("libutility.so", private_dir, nexa_dir, exe_dir, true),
            (Names{"libutility.so"}));
}

}  // namespace
