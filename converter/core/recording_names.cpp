/*
 * Text helpers that derive names from paths by searching for separators and dots, alongside
 * file_identity, same_file and create_beside, which consult the file system. Identities are
 * resolved once so that callers can compare plain texts, while same_file is a slower check that
 * asks the file system.
 */
#include "converter/core/recording_names.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"

namespace {
#ifdef _WIN32
constexpr std::wstring_view kSeparators = L"\\/";
#else
constexpr std::wstring_view kSeparators = L"/";
#endif
}  // namespace

std::wstring_view file_name_of(std::wstring_view path) {
  const auto separator = path.find_last_of(kSeparators);
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

std::optional<std::wstring> base_name_of(std::wstring_view path) {
  const std::wstring_view name = file_name_of(path);
  // rfind takes the last dot: cam1.part2.rkv gives cam1.part2, and a name like .hidden gives the
  // empty text.
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return std::nullopt;
  return std::wstring(name.substr(0, dot));
}

std::wstring stream_file_path(std::wstring_view recording_path) {
  return std::wstring(recording_path) + L".h265";
}

std::wstring beside_name(std::wstring_view base, std::wstring_view suffix, unsigned number) {
  std::wstring name(base);
  // Number 1 gives ".2", so the series has no ".1".
  if (number > 0) name += L"." + std::to_wstring(number + 1);
  return name + std::wstring(suffix);
}

std::optional<NewFile> create_beside(std::wstring_view base, std::wstring_view suffix) {
  for (unsigned number = 0; number < kBesideNames; ++number) {
    std::wstring path = beside_name(base, suffix, number);
    if (std::FILE* file = platform::create_new_file(platform::path_from_wide(path))) return NewFile{std::move(path), file};
    std::error_code error;
    // Any other reason than a taken name will not go away with another number.
    if (!std::filesystem::exists(platform::path_from_wide(path), error)) return std::nullopt;
  }
  return std::nullopt;
}

std::wstring avi_path(std::wstring_view directory, std::wstring_view file_name) {
  // find takes the first dot, unlike base_name_of; with no dot, npos makes substr keep the whole
  // name.
  return std::wstring(directory) + std::wstring(file_name.substr(0, file_name.find(L'.'))) + L".avi";
}

std::wstring_view progress_key_of(std::wstring_view file_name) {
  const auto cut = file_name.find(L".rkv");
  // Example: cam1.rkv.h265 gives cam1, while cam1.RKV gives the empty text because the search is
  // case-sensitive.
  return cut == std::wstring_view::npos ? std::wstring_view{} : file_name.substr(0, cut);
}

std::wstring file_identity(std::wstring_view path) {
  const platform::Path given = platform::path_from_wide(path);
  std::error_code error;
  platform::Path resolved = std::filesystem::weakly_canonical(given, error);
  // When weakly_canonical fails, the path is only normalised, so its links stay unresolved.
  if (error) resolved = given.lexically_normal();
  return platform::wide_from_path(resolved);
}

bool same_identity(std::wstring_view a, std::wstring_view b) {
#ifdef _WIN32
  return platform::equal_ignoring_case(a, b);
#else
  return a == b;
#endif
}

bool same_file(std::wstring_view a, std::wstring_view b) {
  const platform::Path first = platform::path_from_wide(a).lexically_normal();
  const platform::Path second = platform::path_from_wide(b).lexically_normal();
#ifdef _WIN32
  if (platform::equal_ignoring_case(first.wstring(), second.wstring())) return true;
#else
  if (first == second) return true;
#endif
  std::error_code error;
  // equivalent reports an error when either path does not exist, so two missing files with
  // different texts are not the same file.
  return std::filesystem::equivalent(first, second, error) && !error;
}

std::vector<std::wstring> recording_labels(const std::vector<std::wstring>& recording_paths) {
  std::vector<std::wstring> labels;
  labels.reserve(recording_paths.size());
  for (const std::wstring& path : recording_paths) {
    const std::wstring_view name = file_name_of(path);
    bool shared = false;
    for (const std::wstring& other : recording_paths) {
      // Comparing addresses skips only the entry itself, so two equal entries at different indices
      // both count as shared and both show full paths.
      if (&other != &path && platform::equal_ignoring_case(file_name_of(other), name)) {
        shared = true;
        break;
      }
    }
    labels.emplace_back(shared ? std::wstring_view(path) : name);
  }
  return labels;
}
