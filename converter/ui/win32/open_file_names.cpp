#include "converter/ui/win32/open_file_names.h"

#include <cwchar>

std::vector<std::wstring> paths_from_open_file_names(const wchar_t* buffer) {
  std::vector<std::wstring> parts;
  for (const wchar_t* part = buffer; *part != L'\0'; part += std::wcslen(part) + 1) parts.emplace_back(part);
  if (parts.size() <= 1) return parts;  // nothing, or one full path

  std::wstring folder = parts.front();
  // The folder of a drive's root already ends in a separator ("C:\").
  if (folder.back() != L'\\') folder += L'\\';
  std::vector<std::wstring> paths;
  for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}
