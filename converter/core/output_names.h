#pragma once
// Which AVI file each row of one conversion job writes.
//
// The one file a row's conversion puts in place of another is its AVI (the raw stream file and
// the packer's unfinished output take free names). A row whose AVI would be a recording of the
// list is refused, so that no job ever replaces a file the user listed. Rows of one job that map to
// the same AVI (cam1.part1.rkv and cam1.part2.rkv both give cam1.avi) get distinct files: the
// first keeps the usual name, a later one the name up to its last dot (cam1.part2.avi), and
// after that a numbered one (cam1.part2 (2).avi).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OutputNames {
 public:
  // The full paths of every recording of the job's list.
  explicit OutputNames(std::vector<std::wstring> listed_recordings);

  // The listed recording that converting this row would replace, if any.
  std::optional<std::wstring> listed_file_hit(std::wstring_view directory, std::wstring_view file_name) const;

  // The AVI path for the row, not used by an earlier row of this job, and reserves it.
  std::wstring claim_avi(std::wstring_view directory, std::wstring_view file_name);

 private:
  bool taken(const std::wstring& path) const;
  // The listed recording that `path` is, if any.
  std::optional<std::wstring> listed_as(const std::wstring& path) const;

  std::vector<std::wstring> listed_;
  std::vector<std::wstring> listed_identities_;
  std::vector<std::wstring> claimed_identities_;
};
