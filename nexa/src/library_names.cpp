/*
 * Works out the names tried when a library is loaded and where the start-up list file is found;
 * both are pure path and string work, touching no file.
 */
#include "nexa/src/library_names.h"

#include <cctype>

namespace nexa {

namespace {

bool ends_with_dll(std::string_view name) {
  constexpr std::string_view suffix = ".dll";
  // A name no longer than ".dll" (such as ".dll" itself) does not count, so the stem used below is
  // never empty.
  if (name.size() <= suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Compared case-blind: "Foo.DLL" matches.
    if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

platform::Path list_file_path(const platform::Path& executable) {
  if (executable.empty()) return {};
  platform::Path name = executable.filename();
  // Only the file name loses its extension: "run.exe" becomes "run", then "run_libs.x".
  name.replace_extension();
  name += "_libs.x";
  return executable.parent_path() / name;
}

std::vector<platform::Path> list_file_candidates(const platform::Path& executable,
                                                 const platform::Path& private_dir) {
  const platform::Path beside = list_file_path(executable);
  if (beside.empty()) return {};
  if (private_dir.empty()) return {beside};
  return {beside, private_dir / beside.filename()};
}

std::vector<std::string> library_candidates(std::string_view name, const platform::Path& private_dir,
                                            const platform::Path& nexa_dir,
                                            const platform::Path& executable_dir,
                                            bool map_dll_names) {
  if (!map_dll_names || !ends_with_dll(name)) return {std::string(name)};

  const std::string_view stem = name.substr(0, name.size() - 4);
  const std::size_t slash = stem.find_last_of('/');
  // Only '/' counts as a folder separator; "plugins/Foo.dll" gives the single name
  // "plugins/libFoo.so".
  if (slash != std::string_view::npos) {
    return {std::string(stem.substr(0, slash + 1)) + "lib" + std::string(stem.substr(slash + 1)) +
            ".so"};
  }

  const std::string file = "lib" + std::string(stem) + ".so";
  std::vector<std::string> candidates;
  if (!private_dir.empty()) candidates.push_back((private_dir / file).string());
  if (!nexa_dir.empty()) candidates.push_back((nexa_dir / file).string());
  // Skipped when it equals nexa's folder, so the same path is not tried twice.
  if (!executable_dir.empty() && executable_dir != nexa_dir) {
    candidates.push_back((executable_dir / file).string());
  }
  // The bare name comes last, leaving it to the system's search.
  candidates.push_back(file);
  return candidates;
}

}  // namespace nexa
