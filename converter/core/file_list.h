#pragma once
// The window's list of recordings to convert, apart from any toolkit: rows of file name, status
// text and directory, with the rules for adding, removing and showing progress.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileRow {
  std::wstring name;       // file name with extension (column 0)
  std::wstring status;     // "×", "√", a progress value or activity dots (column 1)
  std::wstring directory;  // up to and including the last separator
  // Where the row's AVI goes, ending in a separator; empty for beside the recording.
  std::wstring output_directory;
  // The file the row names, links and "." or ".." resolved: how the list tells the same file.
  std::wstring identity;
};

class FileList {
 public:
  static constexpr std::wstring_view kNotConverted = L"×";
  static constexpr std::wstring_view kConverted = L"√";

  // Adds a row for the path unless the same file is listed already. Two recordings that share a
  // name in different folders are both listed (the channels of one export are named alike); the
  // job gives each its own AVI. Returns whether a row was added.
  bool add(std::wstring_view path, std::wstring_view output_directory = {});

  // Removes the selected row, or the first row when none is selected; nothing on an empty list.
  void remove_selected_or_first(std::optional<std::size_t> selected);
  void clear() { rows_.clear(); }

  // Sets the status of the first row whose name, cut at its first ".rkv", equals `name`
  // (both case-sensitive); returns the row, or nothing when no row matches.
  std::optional<std::size_t> apply_progress(std::wstring_view name, std::wstring_view status);

  std::size_t size() const { return rows_.size(); }
  const FileRow& row(std::size_t index) const { return rows_.at(index); }
  void set_status(std::size_t index, std::wstring status) { rows_.at(index).status = std::move(status); }

  // What the conversion job asks of a row: column 0 is the name, column 1 the status. A row
  // that is not there (the list changed under a stale index) answers with empty texts.
  std::wstring column_text(std::size_t index, int column) const {
    if (index >= rows_.size()) return {};
    return column == 0 ? rows_[index].name : rows_[index].status;
  }
  std::wstring directory_of(std::size_t index) const {
    return index < rows_.size() ? rows_[index].directory : std::wstring();
  }
  std::wstring output_directory_of(std::size_t index) const {
    return index < rows_.size() ? rows_[index].output_directory : std::wstring();
  }

 private:
  std::vector<FileRow> rows_;
};
