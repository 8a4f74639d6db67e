/*
 * File operations for Windows over C runtime FILE streams, with wide paths throughout. Files that
 * need share modes or creation rules which the runtime's open modes cannot express are opened with
 * CreateFileW. Their handle then becomes a descriptor and a stream, which owns it from there on. A
 * lock between processes uses a single byte far past any end. Replacing a file flushes the new
 * one, then renames it over the target.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/text.h"
#include "platform/win32/impl.h"

namespace platform {

// The wide C runtime calls take any name the file system can hold, beyond the ANSI code page
// and beyond MAX_PATH when the path is given in its long form.
std::FILE* open_for_reading(const Path& path) { return _wfopen(path.c_str(), L"rb"); }

std::FILE* open_for_writing(const Path& path) { return _wfopen(path.c_str(), L"wb"); }

std::FILE* create_new_file(const Path& path) {
  // CREATE_NEW fails when the file already exists, so only one caller can create a given name.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  // Until the descriptor exists nothing owns the handle, so this path must close it itself.
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  // Closing the descriptor also closes the handle it took over.
  if (file == nullptr) _close(descriptor);
  return file;
}

std::FILE* open_for_update(const Path& path) { return _wfopen(path.c_str(), L"r+b"); }

namespace {

HANDLE handle_of(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// The lock covers one byte far beyond any file's end, so it keeps nobody from reading or
// writing the file's content: it only meets the locks of others taken the same way.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;

}  // namespace

std::FILE* open_for_appending(const Path& path) {
  // Shared for deleting too, so that a save may put a new file in its place meanwhile.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // With _O_APPEND every write goes to the current end, even after another process has appended;
  // "a+b" also allows reading.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "a+b");
  if (file == nullptr) _close(descriptor);
  return file;
}

// Tries the lock without blocking and sleeps 2 ms between tries until limit has passed; a zero
// limit gives a single try. Any failure other than a lock held elsewhere returns false at once.
bool lock_file(std::FILE* file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at)) {
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(2);
  }
}

bool is_same_file(std::FILE* file, const Path& path) {
  // Access 0 opens the file only for querying, and full sharing keeps the open from failing on a
  // file that others, or this stream, hold open.
  HANDLE named = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool known = GetFileInformationByHandle(handle_of(file), &a) != 0 &&
                     GetFileInformationByHandle(named, &b) != 0;
  CloseHandle(named);
  // The volume serial number and the file index together identify a file, so two names or handles
  // for the same file compare equal.
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// There is no link to follow here, so the path is returned as given.
Path link_target(const Path& path) { return path; }

// There is no mode to copy here, so success is reported.
bool copy_file_mode(const Path&, std::FILE*) { return true; }

bool flush_to_disk(std::FILE* file) {
  // fflush hands the stream's buffer to the system, and FlushFileBuffers then writes the system's
  // cache to disk; both must succeed.
  return std::fflush(file) == 0 && FlushFileBuffers(handle_of(file)) != 0;
}

bool truncate_file(std::FILE* file, std::int64_t size) {
  // The stream is flushed first so that buffered data is not written past the new size afterwards.
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), size) == 0;
}

bool write_ranges(std::FILE* file, const ByteRange* ranges, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    // A short write fails the whole call, and the ranges already written stay written.
    if (std::fwrite(ranges[k].data, 1, ranges[k].size, file) != ranges[k].size) return false;
  }
  return true;
}

bool seek(std::FILE* file, std::int64_t offset, int origin) {
  return _fseeki64(file, offset, origin) == 0;
}

std::int64_t tell(std::FILE* file) { return _ftelli64(file); }

Path path_from_wide(std::wstring_view text) { return Path(std::wstring(text)); }

std::wstring wide_from_path(const Path& path) { return path.native(); }

// Uses the ANSI code page, so this text is for display only.
std::string display_text(const Path& path) { return ansi_from_wide(path.native()); }

bool replace_held_file(const Path& from, const Path& to, std::FILE*& held) {
  // held is set to null so that the caller cannot use the closed stream; the replace is tried even
  // if fclose reported an error.
  if (held != nullptr) std::fclose(held);
  held = nullptr;
  return replace_file(from, to);
}

bool replace_file(const Path& from, const Path& to) {
  HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // from is opened again only to push its content to disk before the rename; if that flush fails,
  // no move is made.
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed && MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

Path executable_path() {
  return module_file_path(nullptr);
}

}  // namespace platform
