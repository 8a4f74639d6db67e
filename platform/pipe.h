#pragma once
// Anonymous pipes: one end for a child process's standard streams, the other for us.
//
// Both ends are private to this process until handed to a child through process.h, which
// passes exactly the handles it is given, so a child never holds an end it should not (a child
// holding the write end of a pipe we wait on would keep us from ever seeing its end).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// A file descriptor on POSIX, a HANDLE on Windows.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

class Pipe {
 public:
  // Nothing when the system cannot make a pipe. A buffer size of 0 is the system's default;
  // another size is a wish the system may round or ignore.
  static std::optional<Pipe> create(std::size_t buffer_size = 0);

  Pipe(Pipe&& other) noexcept;
  Pipe& operator=(Pipe&& other) noexcept;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();

  // Bytes waiting at the read end without taking them; nothing when the pipe is broken
  // (every write end closed and nothing left, or the read end unusable).
  std::optional<std::size_t> peek() const;
  // Waits up to timeout_ms for bytes at the read end, then answers as peek() does.
  std::optional<std::size_t> wait_readable(int timeout_ms) const;
  // Reads up to size bytes; 0 at the end of the data, -1 on failure. Blocks while the pipe is
  // empty, so callers that must not block read only what peek() reported.
  std::ptrdiff_t read(void* buffer, std::size_t size) const;
  // Writes all bytes; false when the reader is gone.
  bool write(const void* data, std::size_t size) const;

  NativeHandle read_end() const { return read_; }
  NativeHandle write_end() const { return write_; }
  void close_read_end();
  void close_write_end();

 private:
  Pipe(NativeHandle read_end, NativeHandle write_end) : read_(read_end), write_(write_end) {}
  // Closes one end (each platform side has its own) and marks it closed.
  static void close_end(NativeHandle& end);

  NativeHandle read_ = kNoHandle;
  NativeHandle write_ = kNoHandle;
};

}  // namespace platform
