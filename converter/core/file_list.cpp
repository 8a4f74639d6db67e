#include "converter/core/file_list.h"

#include <cwctype>

#include "converter/core/job_texts.h"
#include "converter/core/recording_names.h"

namespace {

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<std::wint_t>(a[i])) != std::towlower(static_cast<std::wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::wstring_view progress_name_of(std::wstring_view file_name) {
  const auto extension = file_name.find(L".rkv");
  return extension == std::wstring_view::npos ? std::wstring_view() : file_name.substr(0, extension);
}

}  // namespace

bool FileList::add(std::wstring_view path) {
  const std::wstring_view name = file_name_of(path);
  if (name.empty()) return false;
  for (const auto& row : rows_) {
    if (equal_ignoring_case(row.name, name)) return false;
  }
  rows_.push_back({std::wstring(name), std::wstring(job_texts::kNotConverted),
                   std::wstring(path.substr(0, path.size() - name.size()))});
  return true;
}

void FileList::remove(std::size_t row) {
  if (row < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

std::optional<std::size_t> FileList::apply_progress(std::wstring_view name, std::wstring status) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (progress_name_of(rows_[i].name) == name) {
      rows_[i].status = std::move(status);
      return i;
    }
  }
  return std::nullopt;
}
