#pragma once
// One conversion job: every row of the front-end's list that is not yet "√" becomes an AVI
// file beside its recording (or in the row's output folder), each by one tool process: one
// after the other, or several at once (set_jobs), each lane with its own pipe and monitors. H.264 recordings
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

// How many recordings a job converts at once when asked for `jobs`: 0 is one per processor core;
// never fewer than one.
unsigned lanes_for_jobs(unsigned jobs);

class ConversionJob {
 public:
  ConversionJob(JobHost& host, JobState& state, ToolPaths tools, JobTimings timings = {});
  ~ConversionJob();  // joins the worker
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // H.265 recordings go through the packer by stream copy instead of being re-encoded by ffmpeg.
  // Set before start().
  void set_keep_h265(bool keep) { keep_h265_ = keep; }
  // How many recordings are converted at once; 0 for one per processor core. Set before start().
  void set_jobs(unsigned jobs) { jobs_ = jobs; }
  // An AVI that exists when the job starts is kept, and its row ends "×". Set before start().
  void set_no_clobber(bool keep) { no_clobber_ = keep; }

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
  // A row of the list as the job found it when it started, with what the job makes of it.
  struct JobRow {
    std::size_t index;
    std::wstring name;              // column 0
    std::wstring directory;         // ending in a separator
    std::wstring output_directory;  // ending in a separator; empty for beside the recording
    std::wstring status;            // column 1
    std::wstring label;             // how log lines name it when rows overlap
    std::wstring avi;               // empty when the row is refused
    std::wstring refusal;           // why the row is not converted
    bool kept_existing = false;     // refused because its AVI exists and is kept
  };
  class Lane;
  class TaggingHost;

  void run();
  void plan_rows(std::vector<JobRow>& rows);
  void run_lanes(std::vector<JobRow>& rows, unsigned lanes, TaggingHost& first_host);
  void convert_row(const JobRow& row, JobState& state, JobHost& host);
  // Starts the tool under the run lock unless the job is cancelled; logs its start.
  std::shared_ptr<platform::Process> start_tool(JobState& state, JobHost& host, const platform::Path& program,
                                                const std::vector<std::wstring>& arguments,
                                                const platform::StandardStreams& streams, std::uint64_t run_id,
                                                const std::wstring& name, std::string& why);
  void finish_row(const JobRow& row, JobHost& host, const std::vector<std::wstring>& failures, bool converted,
                  std::chrono::steady_clock::time_point started, const std::wstring& tool_error = {});
  void stop_tool_of(JobState& state);

  JobHost& host_;
  JobState& state_;
  ToolPaths tools_;
  JobTimings timings_;
  bool keep_h265_ = false;
  unsigned jobs_ = 1;
  bool no_clobber_ = false;
  // The states of the lanes beside the first (which uses state_), for cancel().
  std::mutex lanes_mutex_;
  std::vector<JobState*> lane_states_;
  std::thread worker_;
  std::mutex end_mutex_;
  std::condition_variable end_signal_;
  bool ended_ = false;
};
