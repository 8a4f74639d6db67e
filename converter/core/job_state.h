#pragma once
// State that the converter's window, its conversion worker and the worker's monitors share.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/pipe.h"
#include "platform/process.h"

// A text written by one thread and read by others; readers work on a copy.
class SharedText {
 public:
  void set(std::wstring text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::wstring get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::wstring text_;
};

// One run of a tool for one recording. A run has a number so that a monitor acting on what it
// saw a moment ago can never end the next recording's run by mistake.
struct ToolRun {
  std::uint64_t id = 0;  // 0 while no tool runs
  std::shared_ptr<platform::Process> process;
  bool reported_done = false;   // the tool printed its progress value "100"
  bool reported_error = false;  // the tool printed an error marker line
};

class JobState {
 public:
  // Creates the pipe (left empty when the system cannot make one) and the event.
  JobState() : tool_output_pipe(platform::Pipe::create()) {}

  // The tools' console output: the packer writes into it, the output reader reads it. Lives as
  // long as the state; empty when it could not be created.
  std::optional<platform::Pipe> tool_output_pipe;
  // Set once per run, when the run ends as far as the tool's output or exit tells.
  platform::AutoResetEvent completion_event;
  std::atomic<bool> stop_request{false};
  // The recording being converted, without its extension: the name under which progress for
  // it is shown. Set by IsRkvH265.
  SharedText current_base_name;
  // Held by the output reader while it takes a chunk from the pipe and handles it, so that a
  // monitor that finds the pipe empty under it knows every line written so far was handled.
  std::mutex output_mutex;

  bool tool_running() const {
    std::lock_guard lock(run_mutex_);
    return run_.id != 0;
  }
  std::shared_ptr<platform::Process> current_tool_process() const {
    std::lock_guard lock(run_mutex_);
    return run_.process;
  }

  // Runs f(ToolRun&) under the run lock. Messages posted inside it are ordered with the
  // run's start and end: nothing posted for a run can follow the worker's final status.
  template <typename F>
  auto with_run(F&& f) {
    std::lock_guard lock(run_mutex_);
    return std::forward<F>(f)(run_);
  }

  // Begins a run before its tool starts, so that no output of the tool can come before it;
  // a completion left over from an earlier run is dropped.
  std::uint64_t begin_tool_run() {
    std::lock_guard lock(run_mutex_);
    completion_event.reset();
    run_ = ToolRun{++last_run_id_, nullptr, false, false};
    return run_.id;
  }

  // Ends the current run if it is still run `id` and signals completion; false when it had
  // already ended. Call with the run lock held (inside with_run).
  bool end_run_locked(ToolRun& run, std::uint64_t id) {
    if (run.id == 0 || run.id != id) return false;
    run.id = 0;
    completion_event.set();
    return true;
  }

 private:
  mutable std::mutex run_mutex_;
  ToolRun run_;
  std::uint64_t last_run_id_ = 0;
};
