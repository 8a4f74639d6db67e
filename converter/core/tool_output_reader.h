#pragma once
// Reads the tools' console output from the pipe and turns marker lines into log lines,
// progress texts and the end of a recording's wait. Runs on a thread of its own from start()
// until the job's stop request, which it honours within a millisecond or one chunk of output,
// whatever the pipe holds.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/job_host.h"
#include "converter/core/job_state.h"
#include "converter/core/job_timings.h"

class ToolOutputReader {
 public:
  // Lines are kept up to this many bytes; the rest of a longer line is read and dropped.
  static constexpr std::size_t kLineLimit = 4096;

  ToolOutputReader(JobState& state, JobHost& host, JobTimings timings);
  ~ToolOutputReader();  // joins
  ToolOutputReader(const ToolOutputReader&) = delete;
  ToolOutputReader& operator=(const ToolOutputReader&) = delete;

  void start();
  void join();

  // Feeds bytes as if read from the pipe (the reader's thread does this; public for tests).
  void take(const char* bytes, std::size_t size);

 private:
  void run();
  bool drain(const platform::Pipe& pipe, std::vector<char>& buffer);
  void handle_line();
  void watchdog();

  JobState& state_;
  JobHost& host_;
  JobTimings timings_;
  std::string line_;
  std::chrono::steady_clock::time_point last_activity_;
  std::thread thread_;
};
