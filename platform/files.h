#pragma once
// Files and paths: buffered binary files opened by a path the platform can represent
// (UTF-8 bytes on POSIX, UTF-16 on Windows), 64-bit positions, and the conversions between
// paths and the converter's wide texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

using Path = std::filesystem::path;

// Null when the file cannot be opened; errno (or its Windows equivalent) tells why.
std::FILE* open_for_reading(const Path& path);
// Creates the file or empties an existing one.
std::FILE* open_for_writing(const Path& path);
// A new file for writing; null when a file of that name exists already (or it cannot be
// made). The test and the creation are one step, so no file anyone else made is ever opened.
std::FILE* create_new_file(const Path& path);
// An existing file for reading and writing in place, its contents kept.
std::FILE* open_for_update(const Path& path);
// Cuts the file (opened for writing) to the given size; pending output is written first.
bool truncate_file(std::FILE* file, std::int64_t size);

bool seek(std::FILE* file, std::int64_t offset, int origin);
// -1 on failure.
std::int64_t tell(std::FILE* file);
// Size in bytes, or -1; the current position is kept.
std::int64_t file_size(std::FILE* file);

// Bytes somewhere in memory, for write_ranges.
struct ByteRange {
  const void* data;
  std::size_t size;
};

// Writes the ranges one after another at the file's position, after what its buffer holds.
// POSIX hands them to the system in one gathering call (repeated for what a call leaves
// over); Windows writes them one by one. False when not everything was written.
bool write_ranges(std::FILE* file, const ByteRange* ranges, std::size_t count);

// True when the file is gone afterwards (deleted now or not there before).
bool delete_file(const Path& path);

// Puts the file `from` in the place of `to` in one step, with its content on the disk first:
// whatever happens meanwhile, `to` holds either its old content or the whole of `from`. False
// when the system refused; then both files stay as they were.
bool replace_file(const Path& from, const Path& to);

Path path_from_wide(std::wstring_view text);
std::wstring wide_from_path(const Path& path);
// The path as narrow text for diagnostic lines: the ANSI code page on Windows (characters it
// cannot show become '?'), the file system's bytes on POSIX.
std::string display_text(const Path& path);

// Full path of the running program.
Path executable_path();
// The folder that holds the running program.
inline Path executable_directory() { return executable_path().parent_path(); }

}  // namespace platform
