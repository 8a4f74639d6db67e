#include "converter/core/tool_exit_watcher.h"

#include "converter/core/job_texts.h"

ToolExitWatcher::ToolExitWatcher(JobState& state, JobHost& host, JobTimings timings)
    : state_(state), host_(host), timings_(timings) {}

ToolExitWatcher::~ToolExitWatcher() {
  wake();
  join();
}

void ToolExitWatcher::start() { thread_ = std::thread([this] { run(); }); }
void ToolExitWatcher::wake() { wakeup_.set(); }

void ToolExitWatcher::join() {
  if (thread_.joinable()) thread_.join();
}

void ToolExitWatcher::run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point job_start = Clock::now();
  long long logged_periods = 0;
  for (;;) {
    wakeup_.wait_for(static_cast<int>(timings_.tick.count()));
    const auto age = Clock::now() - job_start;
    watchdog(age);
    if (state_.stop_request.load()) return;

    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    const std::wstring base_name = state_.current_base_name.get();
    // Dots only while a tool runs, and never after the run's final status.
    state_.with_run([&](ToolRun& run) {
      if (run.id != 0) host_.post_file_progress(base_name, job_texts::activity(seconds));
    });
    const long long periods = age / timings_.log_period;
    if (periods > logged_periods) {
      logged_periods = periods;
      host_.post_log_line(job_texts::still_converting(base_name, seconds));
    }
  }
}

void ToolExitWatcher::watchdog(std::chrono::steady_clock::duration age) {
  if (age <= timings_.watchdog) return;
  const auto [id, process] = state_.with_run([](ToolRun& run) { return std::pair(run.id, run.process); });
  if (id == 0 || !process || !process->exit_code()) return;
  // The tool has ended; once the reader has handled all it wrote, its run is over.
  std::lock_guard output(state_.output_mutex);
  if (state_.tool_output_pipe) {
    const auto waiting = state_.tool_output_pipe->peek();
    if (waiting && *waiting > 0) return;
  }
  const std::uint64_t run_id = id;  // a plain copy: clang 14 cannot capture a structured binding
  state_.with_run([&](ToolRun& run) { state_.end_run_locked(run, run_id); });
}
