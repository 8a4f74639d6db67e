#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

std::FILE* divert_standard_output() {
  std::fflush(stdout);
  const int original = _dup(_fileno(stdout));
  if (original < 0) return nullptr;
  // Lines are written with the ends the caller chose (CR LF for the packer's markers).
  _setmode(original, _O_BINARY);
  std::FILE* stream = _fdopen(original, "wb");
  if (stream == nullptr || _dup2(_fileno(stderr), _fileno(stdout)) < 0) {
    if (stream) std::fclose(stream);
    else _close(original);
    return nullptr;
  }
  // stdout now shares standard error's file: unbuffered like it, so that lines written to
  // either come out in the order they were written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return stream;
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace platform
