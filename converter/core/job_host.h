#pragma once
// What a conversion job needs from its front-end (the window, or the headless converter).
//
// Posted calls queue their message for the front-end's thread and return at once; the
// front-end handles posted messages in the order they were posted, whichever thread posted
// them. Requests are carried out on the front-end's thread while the caller waits; they must
// not be made from the front-end's own thread while it is blocked.
#include <cstddef>
#include <string>

// How one row of a job ended, beside its status: for a front-end that reports rows as data.
struct RowOutcome {
  std::wstring recording;  // the recording's full path
  std::wstring output;     // the AVI the row writes (or would have written)
  std::wstring status;     // "√" or "×"
  std::wstring error;      // why the row ended "×"; empty when converted
  double seconds = 0;      // how long the row took
};

class JobHost {
 public:
  virtual ~JobHost() = default;

  // A log line (time stamp included): the newest line goes on top of the log list.
  virtual void post_log_line(std::wstring text) = 0;
  // A status for the first row whose file name up to ".rkv" equals `name`.
  virtual void post_file_progress(std::wstring name, std::wstring status) = 0;
  // The final status of a row, after its tool's run has ended.
  virtual void post_row_status(std::size_t row, std::wstring status) = 0;
  // A progress text (a percentage, activity dots) for the row being converted. Rows are named by
  // their place, not their name: recordings of one name from different folders share a list.
  virtual void post_row_progress(std::size_t row, std::wstring status) { post_row_status(row, std::move(status)); }
  // Posted just before the row's final status.
  virtual void post_row_outcome(std::size_t row, RowOutcome outcome) {
    (void)row;
    (void)outcome;
  }
  // The job has ended and its monitors have stopped; the job object may be destroyed.
  virtual void post_job_ended() = 0;

  virtual std::size_t row_count() = 0;
  // Column 0 is the file name with extension, column 1 the status text.
  virtual std::wstring row_text(std::size_t row, int column) = 0;
  // The folder of the row's recording, ending in a separator.
  virtual std::wstring row_directory(std::size_t row) = 0;
  // The folder the row's AVI goes to, ending in a separator; empty for beside the recording.
  virtual std::wstring row_output_directory(std::size_t row) {
    (void)row;
    return {};
  }
  // The buttons "选择文件", "转码", "删除" and "清空".
  virtual void enable_buttons(bool enabled) = 0;
};
