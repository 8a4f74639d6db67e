/*
 * Keeps the rows of recordings to convert, each with name, status, source folder, output folder
 * and identity. add refuses a second row for the same file, and apply_progress finds the row that
 * a progress report names.
 */
#include "converter/core/file_list.h"

#include "converter/core/recording_names.h"


bool FileList::add(std::wstring_view path, std::wstring_view output_directory) {
  const std::wstring_view name = file_name_of(path);
  std::wstring identity = file_identity(path);
  for (const FileRow& row : rows_) {
    if (same_identity(row.identity, identity)) return false;
  }
  rows_.push_back({std::wstring(name), std::wstring(kNotConverted),
                   std::wstring(path.substr(0, path.size() - name.size())), std::wstring(output_directory),
                   std::move(identity)});
  return true;
}

void FileList::remove_selected_or_first(std::optional<std::size_t> selected) {
  // An index past the end removes nothing; it does not fall back to the first row.
  if (selected && *selected < rows_.size()) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selected));
  } else if (!selected && !rows_.empty()) {
    rows_.erase(rows_.begin());
  }
}

std::optional<std::size_t> FileList::apply_progress(std::wstring_view name, std::wstring_view status) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // The first match wins, since rows of one name from different folders all map to the same key.
    if (progress_key_of(rows_[i].name) == name) {
      rows_[i].status = status;
      return i;
    }
  }
  return std::nullopt;
}
