#pragma once
// How the converter names things after a recording: its base name, the raw stream file copied
// out of it and the AVI file made from it. Paths are the window's wide texts.
#include <optional>
#include <string>
#include <string_view>

// The last component of a path: after the last '\\' or '/' on Windows, after the last '/'
// elsewhere.
std::wstring_view file_name_of(std::wstring_view path);

// The file name without its last extension (D:\rec\cam1.rkv gives cam1); nothing when the
// file name has no '.'.
std::optional<std::wstring> base_name_of(std::wstring_view path);

// The recording's full path with ".h265" appended.
std::wstring stream_file_path(std::wstring_view recording_path);

// The directory (ending in a separator), the file name up to its first '.', and ".avi":
// cam1.part2.rkv in D:\rec\ gives D:\rec\cam1.avi.
std::wstring avi_path(std::wstring_view directory, std::wstring_view file_name);

// The text a progress message's name is compared with for a row: the row's file name up to its
// first ".rkv" (case-sensitive), or the empty text when it has none.
std::wstring_view progress_key_of(std::wstring_view file_name);

// Whether two paths name the same file: the same text (ignoring case on Windows, where file
// names do), or, when both exist, the same file reached another way.
bool same_file(std::wstring_view a, std::wstring_view b);
