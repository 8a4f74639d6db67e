#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nexa/src/library_names.h"

namespace {

using platform::Path;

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

TEST(NexaLibraryNames, DllNamesMapToSharedObjects) {
  const Path nexa_dir = Path("opt") / "nexa";
  const Path exe_dir = Path("opt") / "app";
  using Names = std::vector<std::string>;
  EXPECT_EQ(nexa::library_candidates("tagtree.dll", nexa_dir, exe_dir, true),
            (Names{(nexa_dir / "libtagtree.so").string(), (exe_dir / "libtagtree.so").string(),
                   "libtagtree.so"}));
  EXPECT_EQ(nexa::library_candidates("WireKit.DLL", nexa_dir, nexa_dir, true),
            (Names{(nexa_dir / "libWireKit.so").string(), "libWireKit.so"}));
  EXPECT_EQ(nexa::library_candidates("x/y/tagtree.dll", nexa_dir, exe_dir, true),
            (Names{"x/y/libtagtree.so"}));
  EXPECT_EQ(nexa::library_candidates("libfoo.so", nexa_dir, exe_dir, true), (Names{"libfoo.so"}));
  EXPECT_EQ(nexa::library_candidates(".dll", nexa_dir, exe_dir, true), (Names{".dll"}));
  EXPECT_EQ(nexa::library_candidates("tagtree.dll", nexa_dir, exe_dir, false),
            (Names{"tagtree.dll"}));
}

}  // namespace
