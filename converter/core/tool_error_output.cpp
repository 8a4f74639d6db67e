/*
 * Collects a tool's standard error through a pipe and remembers its last non-blank line. stream()
 * gives the tool the write end, started() drops this side's copy and starts the reading thread,
 * and last_line() or the destructor joins that thread. Lines end at a line feed or a carriage
 * return, and bytes past kLongestLine are dropped.
 */
#include "converter/core/tool_error_output.h"

namespace {
// A line longer than this keeps its start: enough for any message worth showing.
constexpr std::size_t kLongestLine = 1024;
}  // namespace

ToolErrorOutput::ToolErrorOutput() : pipe_(platform::Pipe::create()) {}

ToolErrorOutput::~ToolErrorOutput() {
  if (pipe_) pipe_->close_write_end();
  if (reader_.joinable()) reader_.join();
}

platform::ChildStream ToolErrorOutput::stream() const {
  return pipe_ ? platform::ChildStream::of(pipe_->write_end()) : platform::ChildStream::null_device();
}

void ToolErrorOutput::started(std::function<void(std::string_view line)> on_line) {
  if (!pipe_) return;
  // This side's copy must close first: while any write end stays open, the reading loop gets no
  // end of input after the tool exits, and a join would wait without end.
  pipe_->close_write_end();
  reader_ = std::thread([this, on_line = std::move(on_line)] {
    char buffer[4096];
    for (std::ptrdiff_t n; (n = pipe_->read(buffer, sizeof buffer)) > 0;) {
      for (std::ptrdiff_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n' || c == '\r') {
          if (on_line) on_line(current_);
          if (current_.find_first_not_of(" \t") != std::string::npos) last_ = current_;
          current_.clear();
        } else if (current_.size() < kLongestLine) {
          current_ += c;
        }
      }
    }
  });
}

std::string ToolErrorOutput::last_line() {
  if (reader_.joinable()) reader_.join();
  // A final line the tool left without a line end is counted here, once the joined thread no
  // longer touches current_.
  if (current_.find_first_not_of(" \t") != std::string::npos) {
    last_ = current_;
    current_.clear();
  }
  return last_;
}
