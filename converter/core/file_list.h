#pragma once
// The window's list of recordings, apart from any toolkit: one row per recording with its
// file name (column 0), status text (column 1) and folder.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileRow {
  std::wstring name;       // file name with extension
  std::wstring status;     // "×" when added
  std::wstring directory;  // ends in a separator
};

class FileList {
 public:
  // Adds the recording at `path` unless a row already has its file name (compared ignoring
  // case: two recordings of the same name in different folders cannot both be listed).
  // True when a row was added.
  bool add(std::wstring_view path);
  void remove(std::size_t row);
  void clear() { rows_.clear(); }

  std::size_t size() const { return rows_.size(); }
  const FileRow& row(std::size_t index) const { return rows_.at(index); }
  void set_status(std::size_t row, std::wstring status) { rows_.at(row).status = std::move(status); }

  // Sets the status of the first row whose file name up to ".rkv" (case-sensitive; a name
  // without ".rkv" compares as empty) equals `name`; the row changed, if any.
  std::optional<std::size_t> apply_progress(std::wstring_view name, std::wstring status);

 private:
  std::vector<FileRow> rows_;
};
