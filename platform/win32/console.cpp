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

std::FILE* silence_diagnostics() {
  std::fflush(stdout);
  std::fflush(stderr);
  const int original = _dup(_fileno(stderr));
  if (original < 0) return nullptr;
  std::FILE* stream = _fdopen(original, "w");
  const int null_device = _open("NUL", _O_WRONLY);
  if (stream == nullptr || null_device < 0 || _dup2(null_device, _fileno(stderr)) < 0 ||
      _dup2(null_device, _fileno(stdout)) < 0) {
    if (null_device >= 0) _close(null_device);
    if (stream) std::fclose(stream);
    else _close(original);
    return nullptr;
  }
  _close(null_device);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace platform
