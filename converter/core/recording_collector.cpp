/*
 * Turns named inputs into file-list rows. Each input is made absolute; a name that is not a folder
 * is added as a recording, and a folder is either skipped or walked recursively for .rkv files,
 * which are sorted and then added. The add lambda works out each recording's output folder under
 * the output root, keeping its place below the walked folder, and records a duplicate as skipped.
 */
#include "converter/core/recording_collector.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "converter/core/recording_names.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

std::wstring with_separator(std::wstring directory) {
  // Either separator counts as an ending, so a text that already ends in '/' gets no second one,
  // and an empty text stays empty.
  if (!directory.empty() && directory.back() != fs::path::preferred_separator && directory.back() != L'/') {
    directory += static_cast<wchar_t>(fs::path::preferred_separator);
  }
  return directory;
}

fs::path absolute_of(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // On failure the path is returned unchanged, so the input still reaches the list.
  return error ? path : absolute.lexically_normal();
}

}  // namespace

const char* skipped_reason(SkippedInput::Why why) {
  switch (why) {
    case SkippedInput::Why::folder:
      return "a folder, not a recording (-r walks folders)";
    case SkippedInput::Why::listed_already:
      return "this recording is listed already";
    case SkippedInput::Why::unreadable:
      return "cannot be read";
  }
  return "";
}

bool has_recording_extension(std::wstring_view file_name) {
  constexpr std::wstring_view kExtension = L".rkv";
  // The strict comparison means a name that is only ".rkv" does not count.
  return file_name.size() > kExtension.size() &&
         platform::equal_ignoring_case(file_name.substr(file_name.size() - kExtension.size()), kExtension);
}

CollectResult collect_recordings(FileList& list, const std::vector<std::wstring>& inputs,
                                 const CollectOptions& options) {
  CollectResult result;
  const bool to_folder = !options.output_directory.empty();
  const fs::path output_root = to_folder ? absolute_of(platform::path_from_wide(options.output_directory)) : fs::path();

  const auto add = [&](const fs::path& recording, const fs::path& below) {
    std::wstring output;
    // Example: output D:\out and a recording at sub\cam1.rkv below a walked folder give the output
    // folder D:\out\sub\.
    if (to_folder) output = with_separator(platform::wide_from_path((output_root / below).lexically_normal()));
    if (list.add(platform::wide_from_path(recording), output)) {
      ++result.added;
    } else {
      result.skipped.push_back({platform::wide_from_path(recording), SkippedInput::Why::listed_already});
    }
  };

  for (const std::wstring& input : inputs) {
    const fs::path path = absolute_of(platform::path_from_wide(input));
    std::error_code error;
    // An error from is_directory, such as a missing path, also leads into the recording branch.
    if (!fs::is_directory(path, error)) {
      // A name that is no folder is taken as a recording; the job says what is wrong with it.
      add(path, {});
      continue;
    }
    if (!options.walk_folders) {
      result.skipped.push_back({input, SkippedInput::Why::folder});
      continue;
    }
    std::vector<fs::path> found;
    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied, error);
    // An error at any step ends the loop and marks the whole folder unreadable, so the recordings
    // found before it are not added either.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      std::error_code kind_error;
      if (walk->is_regular_file(kind_error) && has_recording_extension(platform::wide_from_path(walk->path().filename()))) {
        found.push_back(walk->path().lexically_relative(path));
      }
    }
    if (error) {
      result.skipped.push_back({input, SkippedInput::Why::unreadable});
      continue;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& relative : found) add(path / relative, relative.parent_path());
  }
  return result;
}
