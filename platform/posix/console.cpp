#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::FILE* divert_standard_output() {
  std::fflush(stdout);
  const int original = ::dup(STDOUT_FILENO);
  if (original < 0) return nullptr;
  std::FILE* stream = ::fdopen(original, "w");
  if (stream == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (stream) std::fclose(stream);
    else ::close(original);
    return nullptr;
  }
  // stdout now shares standard error's file: unbuffered like it, so that lines written to
  // either come out in the order they were written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return stream;
}

std::FILE* silence_diagnostics() {
  std::fflush(stdout);
  std::fflush(stderr);
  const int original = ::dup(STDERR_FILENO);
  if (original < 0) return nullptr;
  std::FILE* stream = ::fdopen(original, "w");
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (stream == nullptr || null_device < 0 || ::dup2(null_device, STDERR_FILENO) < 0 ||
      ::dup2(null_device, STDOUT_FILENO) < 0) {
    if (null_device >= 0) ::close(null_device);
    if (stream) std::fclose(stream);
    else ::close(original);
    return nullptr;
  }
  ::close(null_device);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

}  // namespace platform
