#pragma once
// One conversion job: every row of the front-end's list that is not yet "√" becomes an AVI
// file beside its recording, one after the other, each by one tool process. H.264 recordings
// go to the packer, which reports through the pipe; H.265 recordings are copied out into a raw
// stream file that ffmpeg converts.
//
// The job runs on a worker thread of its own, with an output reader and an exit watcher beside
// it for as long as it runs; it reaches the front-end only through JobHost.
//
// No user file is touched: the raw stream file takes a free name, the packer writes under a
// temporary name and renames its output into place only when complete, and a partial output of
// a failed or stopped ffmpeg is removed.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

  // H.265 recordings go through the packer by stream copy instead of being re-encoded by ffmpeg.
  // Set before start().
  void set_keep_h265(bool keep) { keep_h265_ = keep; }

  // Starts the worker and returns at once. The host hears post_job_ended() at the very end.
  void start();
  void join();

  // Stops the job from any thread: the running tool is stopped (ended for good if it does not
  // end within a few seconds), its partial output and temporary files are removed, and no
  // further row is converted; the row being converted ends "×". Returns whether the worker
  // ended within `wait`.
  bool cancel(std::chrono::milliseconds wait);
  // Whether the worker ended within `wait` (after a cancel, say), without stopping anything.
  bool wait_for_end(std::chrono::milliseconds wait);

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
  // Starts the tool under the run lock unless the job is cancelled; logs its start.
  std::shared_ptr<platform::Process> start_tool(const platform::Path& program, const std::vector<std::wstring>& arguments,
                                                const platform::StandardStreams& streams, std::uint64_t run_id,
                                                const std::wstring& name, std::string& why);
  void refuse_row(const JobRow& row, const std::wstring& why);

  JobHost& host_;
  JobState& state_;
  ToolPaths tools_;
  JobTimings timings_;
  bool keep_h265_ = false;
  std::thread worker_;
  std::mutex end_mutex_;
  std::condition_variable end_signal_;
  bool ended_ = false;
};
