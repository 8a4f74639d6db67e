#include "converter/core/recording_names.h"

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
  const auto dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return std::nullopt;
  return std::wstring(name.substr(0, dot));
}

std::wstring stream_file_path(std::wstring_view recording_path) {
  return std::wstring(recording_path) + L".h265";
}

std::wstring avi_path(std::wstring_view directory, std::wstring_view file_name) {
  return std::wstring(directory) + std::wstring(file_name.substr(0, file_name.find(L'.'))) + L".avi";
}
