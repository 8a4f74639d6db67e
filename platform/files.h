#pragma once
// Files and paths: buffered binary files opened by a path the platform can represent
// (UTF-8 bytes on POSIX, UTF-16 on Windows), 64-bit positions, and the conversions between
// paths and the converter's wide texts.
#include <chrono>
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
// A file for reading and for writing at its end, made empty when missing and otherwise kept as
// it is; for an append that others may be doing too (see lock_file).
std::FILE* open_for_appending(const Path& path);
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
// replace_file for a `to` the caller holds open (`held`, keeping its lock on it). Windows cannot
// replace a file that is open, so there `held` is closed (and set to null) first: a writer that
// opens `to` in between then makes the replace fail instead of losing its change.
bool replace_held_file(const Path& from, const Path& to, std::FILE*& held);

// An exclusive lock on the open file among everyone who asks for one the same way (advisory: it
// keeps nobody from reading). Waited for at most `limit`; false when it was not had. The close
// of the file gives it up.
bool lock_file(std::FILE* file, std::chrono::milliseconds limit);
// Whether the path still names the open file (it was not replaced, moved or removed).
bool is_same_file(std::FILE* file, const Path& path);
// The file a path stands for: symbolic links of its last part followed, each relative to the
// folder of the link; the path itself when it is no link. A file written for the path is put
// there, so the link the user made stays a link. (Windows: the path itself.)
Path link_target(const Path& path);
// Gives the open file the permission bits (and, when the system allows, the owner) of the file
// at `from`. True when done or when `from` does not exist. (Windows: nothing to copy; a new file
// takes the folder's access rules.)
bool copy_file_mode(const Path& from, std::FILE* to);
// Writes what the file's buffer holds and asks the system to put it on the disk.
bool flush_to_disk(std::FILE* file);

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
