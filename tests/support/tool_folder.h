#pragma once
// A temporary folder holding copies of built programs under the names the converter looks
// for, each with its script for the stand-in tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

#ifdef _WIN32
inline constexpr const char* kExe = ".exe";
#else
inline constexpr const char* kExe = "";
#endif

// A program of this build, by name without extension.
inline std::filesystem::path built_program(const std::string& name) {
  return platform::executable_directory() / (name + kExe);
}

class ToolFolder {
 public:
  // Copies the program `built` (e.g. "fake_tool") into the folder as `name`.
  std::filesystem::path install(const std::string& built, const std::string& name) {
    const auto target = dir_ / (name + kExe);
    std::filesystem::copy_file(built_program(built), target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }
  // The script the stand-in tool copied as `name` runs.
  void script(const std::string& name, const std::string& lines) {
    std::ofstream(dir_ / (name + ".script"), std::ios::binary) << lines;
  }
  // What the stand-in `name` recorded with its "args" command, one line per argument.
  std::vector<std::string> recorded_arguments(const std::string& name) const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / (name + ".args"), std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace testsupport
