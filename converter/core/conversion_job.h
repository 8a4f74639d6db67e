#pragma once
// One conversion job: every row of the front-end's list that is not yet "√" becomes an AVI
// file beside its recording, one after the other, each by one tool process. H.264 recordings
// go to the packer, which reports through the pipe; H.265 recordings are copied out into a raw
// stream file that ffmpeg converts.
//
// The job runs on a worker thread of its own, with an output reader and an exit watcher beside
// it for as long as it runs; it reaches the front-end only through JobHost.
#include <string>
#include <thread>

#include "converter/core/job_host.h"
#include "converter/core/job_state.h"
#include "converter/core/job_timings.h"
#include "converter/core/tool_paths.h"

class OutputNames;

class ConversionJob {
 public:
  ConversionJob(JobHost& host, JobState& state, ToolPaths tools, JobTimings timings = {});
  ~ConversionJob();  // joins the worker
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // Starts the worker and returns at once. The host hears post_job_ended() at the very end.
  void start();
  void join();

 private:
  // A row of the list as the job found it when it started.
  struct JobRow {
    std::size_t index;
    std::wstring name;       // column 0
    std::wstring directory;  // ending in a separator
    std::wstring status;     // column 1
  };

  void run();
  void convert_row(const JobRow& row, OutputNames& outputs);
  void refuse_row(const JobRow& row, const std::wstring& why);

  JobHost& host_;
  JobState& state_;
  ToolPaths tools_;
  JobTimings timings_;
  std::thread worker_;
};
