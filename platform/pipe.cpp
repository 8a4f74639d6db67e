// What both sides of the pipe share: moving and closing its ends.
#include "platform/pipe.h"

#include <utility>

namespace platform {

Pipe::Pipe(Pipe&& other) noexcept
    : read_(std::exchange(other.read_, kNoHandle)), write_(std::exchange(other.write_, kNoHandle)) {}

Pipe& Pipe::operator=(Pipe&& other) noexcept {
  if (this != &other) {
    close_end(read_);
    close_end(write_);
    read_ = std::exchange(other.read_, kNoHandle);
    write_ = std::exchange(other.write_, kNoHandle);
  }
  return *this;
}

Pipe::~Pipe() {
  close_end(read_);
  close_end(write_);
}

void Pipe::close_read_end() { close_end(read_); }
void Pipe::close_write_end() { close_end(write_); }

}  // namespace platform
