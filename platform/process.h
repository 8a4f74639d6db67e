#pragma once
// Child processes started from an argument vector, never through a shell, with chosen
// standard streams. A process object may be shared between threads: one may wait for it while
// others ask whether it has ended or end it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pipe.h"

namespace platform {

struct ChildStream {
  enum class Kind { null_device, inherit, handle };
  Kind kind = Kind::null_device;
  NativeHandle handle = kNoHandle;

  static ChildStream null_device() { return {}; }
  static ChildStream inherit() { return {Kind::inherit, kNoHandle}; }
  static ChildStream of(NativeHandle h) { return {Kind::handle, h}; }
};

struct StandardStreams {
  ChildStream input, output, error;  // the null device unless told otherwise
};

class Process {
 public:
  struct Impl;

  // Starts `program` with `arguments` (argument 0, the program's own name, included). The
  // child gets only the handles named in `streams`, no console window on Windows, and this
  // process's environment and working directory. Nothing when it cannot be started; `error`
  // then says why.
  static std::shared_ptr<Process> start(const Path& program, const std::vector<std::wstring>& arguments,
                                        const StandardStreams& streams, std::string* error = nullptr);

  explicit Process(std::unique_ptr<Impl> impl);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code once the process has ended; nothing while it runs. On POSIX a process
  // ended by a signal reports 128 + the signal number.
  std::optional<int> exit_code();
  // Ends the process with the given code; does nothing once it has ended.
  void terminate(int code);
  // Asks the process to end so that it can clean up after itself (SIGTERM on POSIX); Windows
  // has no such request for a program without a console, so there it ends the process as
  // terminate() does. Does nothing once it has ended.
  void stop();
  void wait();
  // True when the process ended within timeout_ms.
  bool wait_for(int timeout_ms);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The command line that Windows programs parse back into exactly these arguments (quotes
// and backslashes escaped as the C runtime expects). Also the readable form for diagnostics.
std::wstring command_line_text(const std::vector<std::wstring>& arguments);

// A program that writes into a pipe whose reader has gone gets a failed write instead of
// being ended by a signal (POSIX); nothing to do on Windows.
void ignore_broken_pipe_signal();

}  // namespace platform
