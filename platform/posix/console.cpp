#include "platform/console.h"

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

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

}  // namespace platform
