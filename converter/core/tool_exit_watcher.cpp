#include "converter/core/tool_exit_watcher.h"

#include "converter/core/job_texts.h"
#include "platform/crash_dump.h"

std::optional<long long> still_converting_seconds(std::chrono::steady_clock::duration age,
                                                  std::chrono::milliseconds period, long long& logged_periods) {
  const long long periods = age / period;
  if (periods <= logged_periods) return std::nullopt;
  logged_periods = periods;
  return std::chrono::duration_cast<std::chrono::seconds>(periods * period).count();
}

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
  const platform::CrashDumpStack crash_stack;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point job_start = Clock::now();
  long long logged_periods = 0;
  for (;;) {
    wakeup_.wait_for(static_cast<int>(timings_.tick.count()));
    if (state_.stop_request.load()) return;
    const auto age = Clock::now() - job_start;
    // A tool that has ended without saying so is noticed once the job is old enough.
    if (age > timings_.watchdog) state_.end_run_of_ended_tool();
    if (state_.stop_request.load()) return;

    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    const std::wstring base_name = state_.with_run([&](ToolRun& run) {
      const std::wstring name = state_.current_base_name_locked();
      // Dots only on the running row, and so never over a row's final status; a row that shows
      // its tool's percentage keeps it.
      if (!run.shows_percent && state_.shows_on_run_row_locked(run, name)) host_.post_row_progress(run.row, job_texts::activity(seconds));
      return name;
    });
    if (const auto mark = still_converting_seconds(age, timings_.log_period, logged_periods)) {
      host_.post_log_line(job_texts::still_converting(base_name, *mark));
    }
  }
}
