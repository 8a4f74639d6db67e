/*
 * Guards the tool run, base name and row names with one mutex. Each run is numbered, so ending a
 * run acts only on the run the caller saw.
 */
#include "converter/core/job_state.h"

#include "converter/core/recording_names.h"

void JobState::set_current_base_name(std::wstring name) {
  std::lock_guard lock(run_mutex_);
  base_name_ = std::move(name);
}

std::wstring JobState::current_base_name() const {
  std::lock_guard lock(run_mutex_);
  return base_name_;
}

void JobState::set_job_rows(std::vector<std::wstring> names) {
  std::lock_guard lock(run_mutex_);
  row_names_ = std::move(names);
}

bool JobState::tool_running() const {
  std::lock_guard lock(run_mutex_);
  return run_.id != 0;
}

std::shared_ptr<platform::Process> JobState::current_tool_process() const {
  std::lock_guard lock(run_mutex_);
  return run_.process;
}

std::uint64_t JobState::begin_tool_run(std::size_t row) {
  std::lock_guard lock(run_mutex_);
  completion_event.reset();
  // A fresh ToolRun clears the previous run's process, flags and message. Numbering starts at 1,
  // so 0 can mean no run.
  run_ = ToolRun{};
  run_.id = ++last_run_id_;
  run_.row = row;
  return run_.id;
}

bool JobState::end_run_locked(ToolRun& run, std::uint64_t id) {
  if (run.id == 0 || run.id != id) return false;
  run.id = 0;
  completion_event.set();
  return true;
}

bool JobState::shows_on_run_row_locked(const ToolRun& run, std::wstring_view name) const {
  // A row index past the names taken at the job's start shows nothing.
  if (run.id == 0 || run.row >= row_names_.size()) return false;
  return progress_key_of(row_names_[run.row]) == name;
}

bool JobState::end_run_of_ended_tool() {
  const auto [id, process] = with_run([](ToolRun& run) { return std::pair(run.id, run.process); });
  // A process with no exit code yet is taken as still running.
  if (id == 0 || !process || !process->exit_code()) return false;
  const std::uint64_t run_id = id;  // a plain copy: clang 14 cannot capture a structured binding
  return with_output([&] {
    if (tool_output_pipe) {
      const auto waiting = tool_output_pipe->peek();
      // Bytes waiting in the pipe mean the output reader has lines left to handle, so the run is
      // left for it to end.
      if (waiting && *waiting > 0) return false;
    }
    // The copied id makes this end nothing when a new run has begun since the first read.
    return with_run([&](ToolRun& run) { return end_run_locked(run, run_id); });
  });
}
