#pragma once
// State that the converter's window, its conversion worker and the worker's monitors share.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/pipe.h"
#include "platform/process.h"

// One run of a tool for one recording. A run has a number so that a monitor acting on what it
// saw a moment ago can never end the next recording's run by mistake.
struct ToolRun {
  std::uint64_t id = 0;  // 0 while no tool runs
  std::size_t row = 0;   // the row of the job's list being converted
  std::shared_ptr<platform::Process> process;
  bool reported_done = false;   // the tool printed its progress value "100"
  bool reported_error = false;  // the tool printed an error marker line
  std::wstring error_message;   // what its last error marker line said
  bool shows_percent = false;   // a percentage is on the row: activity dots would hide it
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
  // The user wants the job to stop now (an interrupt, or the window closing): the running tool
  // is stopped, its partial output removed, and no further row is converted.
  std::atomic<bool> cancel_request{false};

  // The recording being converted, without its extension: the name under which its activity is
  // shown. IsRkvH265 sets it; the job clears it before each recording, so a recording whose
  // name gives none never shows under the previous one's.
  void set_current_base_name(std::wstring name);
  std::wstring current_base_name() const;
  std::wstring current_base_name_locked() const { return base_name_; }  // inside with_run

  // The file names of the job's rows (column 0), taken when the job starts.
  void set_job_rows(std::vector<std::wstring> names);

  bool tool_running() const;
  std::shared_ptr<platform::Process> current_tool_process() const;

  // Runs f(ToolRun&) under the run lock. Messages posted inside it are ordered with the
  // run's start and end: nothing posted for a run can follow the worker's final status.
  template <typename F>
  auto with_run(F&& f) {
    std::lock_guard lock(run_mutex_);
    return std::forward<F>(f)(run_);
  }

  // Begins the run of `row` before its tool starts, so that no output of the tool can come
  // before it; a completion left over from an earlier run is dropped.
  std::uint64_t begin_tool_run(std::size_t row);

  // Ends the current run if it is still run `id` and signals completion; false when it had
  // already ended. Call with the run lock held (inside with_run).
  bool end_run_locked(ToolRun& run, std::uint64_t id);

  // Whether a progress text for `name` may be shown now on the run's row: only while a run is
  // on, and only when the name is that row's own (its file name up to ".rkv"), so that no row
  // changes once it has its final status. Call with the run lock held.
  bool shows_on_run_row_locked(const ToolRun& run, std::wstring_view name) const;

  // Runs f() while no other monitor looks at the pipe: the output reader takes and handles its
  // output inside, so a monitor that finds the pipe empty inside knows every line written so
  // far was handled.
  template <typename F>
  auto with_output(F&& f) {
    std::lock_guard lock(output_mutex_);
    return std::forward<F>(f)();
  }

  // The monitors' rule for a tool that has ended without saying so: once its process has ended
  // and nothing it wrote waits in the pipe, its run is over. Returns whether it ended a run.
  bool end_run_of_ended_tool();

 private:
  mutable std::mutex run_mutex_;
  ToolRun run_;
  std::uint64_t last_run_id_ = 0;
  std::wstring base_name_;
  std::vector<std::wstring> row_names_;
  std::mutex output_mutex_;
};
