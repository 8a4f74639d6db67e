/*
 * Wraps an anonymous Win32 pipe whose two ends are kept as NativeHandle values, kNoHandle marking
 * a closed end. create makes both ends, peek and wait_readable tell how many bytes wait without
 * taking them, and read and write move the data.
 */
#include "platform/pipe.h"

#include <windows.h>

namespace platform {
namespace {

HANDLE as_handle(NativeHandle h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

void Pipe::close_end(NativeHandle& handle) {
  if (handle != kNoHandle) CloseHandle(as_handle(handle));
  // Resetting the end to kNoHandle makes a second close of the same end do nothing.
  handle = kNoHandle;
}

std::optional<Pipe> Pipe::create(std::size_t buffer_size) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // A buffer_size of 0 lets the system choose the pipe's buffer size.
  if (!CreatePipe(&read_end, &write_end, nullptr, static_cast<DWORD>(buffer_size))) return std::nullopt;
  return Pipe(reinterpret_cast<NativeHandle>(read_end), reinterpret_cast<NativeHandle>(write_end));
}

std::optional<std::size_t> Pipe::peek() const {
  if (read_ == kNoHandle) return std::nullopt;
  DWORD available = 0;
  if (!PeekNamedPipe(as_handle(read_), nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
  return static_cast<std::size_t>(available);
}

// Anonymous pipes cannot be waited on; look again every millisecond.
std::optional<std::size_t> Pipe::wait_readable(int timeout_ms) const {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    const auto available = peek();
    // Returns as soon as bytes wait, the peek fails, or the deadline has passed; a timeout of 0
    // peeks exactly once.
    if (!available || *available > 0 || GetTickCount64() >= deadline) return available;
    Sleep(1);
  }
}

std::ptrdiff_t Pipe::read(void* buffer, std::size_t size) const {
  DWORD n = 0;
  if (!ReadFile(as_handle(read_), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    // A broken pipe, the write end closed with nothing left, reads as 0 bytes, the end of the
    // stream; any other failure gives -1.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(n);
}

bool Pipe::write(const void* data, std::size_t size) const {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    // At most 1 MiB goes to each call; a short write advances by what was written and loops, and a
    // write of 0 bytes counts as failure so the loop cannot spin.
    const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
    if (!WriteFile(as_handle(write_), bytes, chunk, &n, nullptr) || n == 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace platform
