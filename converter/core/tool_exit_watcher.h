#pragma once
// Shows that the current recording's tool is alive (one to three dots, once a tick), writes a
// log line every log period, and notices a tool that has ended without its last marker.
#include <chrono>
#include <thread>

#include "converter/core/job_host.h"
#include "converter/core/job_state.h"
#include "converter/core/job_timings.h"
#include "platform/event.h"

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
  void watchdog(std::chrono::steady_clock::duration age);

  JobState& state_;
  JobHost& host_;
  JobTimings timings_;
  platform::AutoResetEvent wakeup_;
  std::thread thread_;
};
