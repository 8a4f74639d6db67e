/*
 * Implements files.h on POSIX, passing a path's native bytes straight to stdio or the system
 * calls. Locks are taken with flock, polled until a deadline. Gathered writes use writev after the
 * stdio buffer is flushed. A replacement is an fsync of the source followed by rename.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/text.h"

namespace platform {

std::FILE* open_for_reading(const Path& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* open_for_writing(const Path& path) { return std::fopen(path.c_str(), "wb"); }

std::FILE* create_new_file(const Path& path) {
  // O_EXCL makes the existence test and the creation one step; the 0666 mode is reduced by the
  // process umask.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

std::FILE* open_for_update(const Path& path) { return std::fopen(path.c_str(), "r+b"); }

// With "a+", reads may go anywhere but every write lands at the end; "e" is glibc's close-on-exec
// flag.
std::FILE* open_for_appending(const Path& path) { return std::fopen(path.c_str(), "a+be"); }

bool lock_file(std::FILE* file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // LOCK_NB plus a 2 ms sleep bounds the wait. With a zero limit there is exactly one attempt.
    // Any error other than contention or EINTR fails at once.
    if (::flock(fileno(file), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool is_same_file(std::FILE* file, const Path& path) {
  struct stat open_file {};
  struct stat named {};
  // A matching device and inode means the path still names the open file; a file renamed over it
  // has another inode.
  return ::fstat(fileno(file), &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

Path link_target(const Path& path) {
  Path at = path;
  // As many links as the system itself follows before it gives up.
  for (int links = 0; links < 40; ++links) {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminator, so only n bytes are used; a non-link or a missing path makes it
    // fail.
    const ssize_t n = ::readlink(at.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return at;  // no link (or nothing there): the path itself
    const Path next(std::string(buffer.data(), static_cast<std::size_t>(n)));
    // A relative target counts from the link's folder: /a/b pointing to c gives /a/c.
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

bool copy_file_mode(const Path& from, std::FILE* to) {
  struct stat old {};
  if (::stat(from.c_str(), &old) != 0) return errno == ENOENT;
  const int descriptor = fileno(to);
  // The owner only where the system allows it (a superuser saving someone's file).
  if (::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
    // Not allowed: the file stays the writer's own.
  }
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  return ::fchmod(descriptor, old.st_mode & 07777) == 0;
}

bool flush_to_disk(std::FILE* file) {
  // fflush moves the stdio buffer into the kernel first, so fsync covers it.
  return std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
}

bool truncate_file(std::FILE* file, std::int64_t size) {
  // Flushing first keeps buffered bytes from being written past the cut later.
  return std::fflush(file) == 0 && ::ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool write_ranges(std::FILE* file, const ByteRange* ranges, std::size_t count) {
  // writev bypasses the stdio buffer, so the buffer goes out first to keep the bytes in order.
  if (std::fflush(file) != 0) return false;
  const int descriptor = fileno(file);
  std::vector<iovec> parts;
  parts.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Empty ranges are dropped, so each iovec left holds at least one byte.
    if (ranges[k].size > 0) parts.push_back({const_cast<void*>(ranges[k].data), ranges[k].size});
  }
  std::size_t first = 0;
  while (first < parts.size()) {
    // A single writev accepts at most IOV_MAX parts, so larger lists go out in batches.
    const int batch = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    const ssize_t written = ::writev(descriptor, parts.data() + first, batch);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // Skip what went out; a range written in part goes on from where the call stopped.
    auto left = static_cast<std::size_t>(written);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    // With ranges of 10 and 20 bytes and 15 written, the first range is passed, and the second
    // starts 5 bytes in with 15 left.
    if (left > 0) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return true;
}

bool seek(std::FILE* file, std::int64_t offset, int origin) {
  // fseeko and ftello take off_t instead of long.
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t tell(std::FILE* file) { return static_cast<std::int64_t>(ftello(file)); }

Path path_from_wide(std::wstring_view text) { return Path(utf8_from_wide(text)); }

std::wstring wide_from_path(const Path& path) { return wide_from_utf8(path.native()); }

std::string display_text(const Path& path) { return path.native(); }

bool replace_held_file(const Path& from, const Path& to, std::FILE*& held) {
  (void)held;  // a lock held on the replaced file keeps other writers out until it is gone
  // rename replaces a file even while it is open, so held stays open and keeps its lock.
  return replace_file(from, to);
}

bool replace_file(const Path& from, const Path& to) {
  const int descriptor = ::open(from.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  // The source is on the disk before the rename, so to never names content that is not yet
  // written.
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced && std::rename(from.c_str(), to.c_str()) == 0;
}

Path executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    // A result that fills the buffer may be cut short, so the buffer doubles (4096, 8192, …) and
    // the read is retried.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // An empty path means the system could not tell.
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return Path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
