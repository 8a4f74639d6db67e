#pragma once
// How the converter names things after a recording: its base name, the raw stream file copied
// out of it and the AVI file made from it. Paths are the window's wide texts.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The last component of a path: after the last '\\' or '/' on Windows, after the last '/'
// elsewhere.
std::wstring_view file_name_of(std::wstring_view path);

// The file name without its last extension (D:\rec\cam1.rkv gives cam1); nothing when the
// file name has no '.'.
std::optional<std::wstring> base_name_of(std::wstring_view path);

// The recording's full path with ".h265" appended: the usual name of its raw stream file.
std::wstring stream_file_path(std::wstring_view recording_path);

// Files the converter and its tools make beside a user's files (the raw stream file, the
// packer's unfinished output) never take the place of one: each is created under the first of
// these names that no file has yet. Number 0 is `base` + `suffix`; the others put ".N" before
// the suffix (cam1.rkv.h265, cam1.rkv.2.h265, cam1.rkv.3.h265 ...).
inline constexpr unsigned kBesideNames = 100;
std::wstring beside_name(std::wstring_view base, std::wstring_view suffix, unsigned number);

struct NewFile {
  std::wstring path;
  std::FILE* file = nullptr;  // open for writing; the caller closes it
};
// Creates the first free name of the series; nothing when all are taken or none can be made.
std::optional<NewFile> create_beside(std::wstring_view base, std::wstring_view suffix);

// The suffix of the packer's output while it is being written: it gets its final name only
// once complete.
inline constexpr std::wstring_view kUnfinishedSuffix = L".partial";

// The directory (ending in a separator), the file name up to its first '.', and ".avi":
// cam1.part2.rkv in D:\rec\ gives D:\rec\cam1.avi.
std::wstring avi_path(std::wstring_view directory, std::wstring_view file_name);

// The text a progress message's name is compared with for a row: the row's file name up to its
// first ".rkv" (case-sensitive), or the empty text when it has none.
std::wstring_view progress_key_of(std::wstring_view file_name);

// The file a path names with links, "." and ".." resolved as far as the path exists: two paths
// of the same file give the same text (but for hard links). Worked out once per path, so that
// lists of thousands of files are checked by comparing texts.
std::wstring file_identity(std::wstring_view path);
// Whether two identities are the same file's (ignoring case on Windows, where file names do).
bool same_identity(std::wstring_view a, std::wstring_view b);

// Whether two paths name the same file: the same text (ignoring case on Windows, where file
// names do), or, when both exist, the same file reached another way.
bool same_file(std::wstring_view a, std::wstring_view b);

// How rows are named where a person reads them (the CLI's table, the tags of log lines): the file
// name, or the full path for recordings whose file name another one of the list shares (ignoring
// case), so that the channels of an export stay apart.
std::vector<std::wstring> recording_labels(const std::vector<std::wstring>& recording_paths);
