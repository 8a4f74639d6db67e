#pragma once
// A tool's standard error, read while it runs, for its last line: what ffmpeg says last is why
// it failed ("x.h265: Invalid data found when processing input"), while its exit code alone
// says nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/pipe.h"
#include "platform/process.h"

class ToolErrorOutput {
 public:
  ToolErrorOutput();
  ~ToolErrorOutput();  // waits for the reading to end
  ToolErrorOutput(const ToolErrorOutput&) = delete;
  ToolErrorOutput& operator=(const ToolErrorOutput&) = delete;

  // The stream to give the tool as its standard error; the null device when no pipe could be made.
  platform::ChildStream stream() const;
  // Once the tool has started (or failed to): our copy of the write end goes, the reading begins.
  // `on_line` hears every line (a carriage return ends one too) on the reading thread.
  void started(std::function<void(std::string_view line)> on_line = {});
  // After the tool has ended: its last line that is not blank (progress lines ending in a
  // carriage return count as lines), without the line end, as UTF-8 or the ANSI code page's
  // bytes; empty when it wrote nothing.
  std::string last_line();

 private:
  std::optional<platform::Pipe> pipe_;
  std::thread reader_;
  std::string last_, current_;
};
