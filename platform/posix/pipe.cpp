/*
 * Wraps an anonymous pipe whose two descriptors close on exec. peek and wait_readable report how
 * many bytes are ready by using poll and then FIONREAD. read and write retry calls that a signal
 * cuts short.
 */
#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void Pipe::close_end(NativeHandle& handle) {
  if (handle != kNoHandle) ::close(static_cast<int>(handle));
  handle = kNoHandle;
}

std::optional<Pipe> Pipe::create(std::size_t buffer_size) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
#ifdef F_SETPIPE_SZ
  // The size is only a request, and only where the system supports it; a failure is ignored.
  if (buffer_size > 0) ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(buffer_size));
#endif
  return Pipe(ends[0], ends[1]);
}

std::optional<std::size_t> Pipe::peek() const { return wait_readable(0); }

std::optional<std::size_t> Pipe::wait_readable(int timeout_ms) const {
  if (read_ == kNoHandle) return std::nullopt;
  pollfd entry{static_cast<int>(read_), POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&entry, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (ready < 0 || (entry.revents & (POLLERR | POLLNVAL)) != 0) return std::nullopt;
  // A timeout yields 0, which means "nothing yet" and not end of data.
  if (ready == 0) return 0;
  int available = 0;
  if (::ioctl(static_cast<int>(read_), FIONREAD, &available) != 0) return std::nullopt;
  // A hang-up with no bytes left means the writer is gone and everything has been read. This is
  // told apart from an open but empty pipe, which returns 0.
  if (available == 0 && (entry.revents & POLLHUP) != 0) return std::nullopt;
  return static_cast<std::size_t>(available);
}

std::ptrdiff_t Pipe::read(void* buffer, std::size_t size) const {
  ssize_t n = 0;
  while ((n = ::read(static_cast<int>(read_), buffer, size)) < 0 && errno == EINTR) {
  }
  return n;
}

bool Pipe::write(const void* data, std::size_t size) const {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(write_), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // Any error, or a write that makes no progress, fails the call; a partial write carries on
    // with the rest.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
