/*
 * Builds the paths of the converter's two tools from the converter's own folder. On builds other
 * than Windows, find_ffmpeg looks through PATH for a regular file named ffmpeg when none exists
 * beside the converter. When that search also fails, it still returns the path beside the
 * converter.
 */
#include "converter/core/tool_paths.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {
#ifdef _WIN32
constexpr const char* kPackerName = "StreamPacker.exe";
constexpr const char* kFfmpegName = "ffmpeg.exe";
#else
constexpr const char* kPackerName = "StreamPacker";
constexpr const char* kFfmpegName = "ffmpeg";

platform::Path on_search_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Empty PATH entries, as in "a::b" or a trailing colon, are skipped rather than taken as the
    // current folder.
    if (!folder.empty()) {
      const platform::Path candidate = platform::Path(std::string(folder)) / name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}
#endif
}  // namespace

platform::Path find_ffmpeg(const platform::Path& directory) {
  platform::Path beside = directory / kFfmpegName;
#ifndef _WIN32
  std::error_code error;
  if (!std::filesystem::exists(beside, error)) {
    if (platform::Path found = on_search_path(kFfmpegName); !found.empty()) return found;
  }
#endif
  return beside;
}

ToolPaths find_tools(const platform::Path& converter_directory) {
  return {converter_directory / kPackerName, find_ffmpeg(converter_directory)};
}
