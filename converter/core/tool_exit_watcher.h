#pragma once
// Shows that the current recording's tool is alive (one to three dots, once a tick), writes a
// log line every log period, and notices a tool that has ended without its last marker.
#include <chrono>
#include <optional>
#include <thread>

#include "converter/core/job_host.h"
#include "converter/core/job_state.h"
#include "converter/core/job_timings.h"
#include "platform/event.h"

// The "still converting" log line falls due each time the job's age passes a whole log period;
// it gives the seconds of that period mark (60, 120, ...), not of the tick that noticed it, which
// can come late. Nothing when no new period has begun since `logged_periods`, which it updates.
std::optional<long long> still_converting_seconds(std::chrono::steady_clock::duration age,
                                                  std::chrono::milliseconds period, long long& logged_periods);

class ToolExitWatcher {
 public:
  ToolExitWatcher(JobState& state, JobHost& host, JobTimings timings);
  ~ToolExitWatcher();  // stops and joins
  ToolExitWatcher(const ToolExitWatcher&) = delete;
  ToolExitWatcher& operator=(const ToolExitWatcher&) = delete;

  void start();
  // Ends the watcher at once once the state's stop request is set.
  void wake();
  void join();

 private:
  void run();

  JobState& state_;
  JobHost& host_;
  JobTimings timings_;
  platform::AutoResetEvent wakeup_;
  std::thread thread_;
};
