#pragma once
// A front-end for the conversion job without a window: the file list lives on the thread that
// calls run_until_job_ended(), which plays the window's thread. Posted messages are queued and
// handled there in order; requests are queued too and their callers wait for the answer.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/file_list.h"
#include "converter/core/front_end_job_host.h"

class QueuedJobHost : public FrontEndJobHost, private JobFrontEnd {
 public:
  explicit QueuedJobHost(FileList& list) : list_(list) {}

  // Called on the front-end's thread as messages are handled.
  std::function<void(const std::wstring& line)> on_log_line;
  std::function<void(std::size_t row)> on_status_changed;
  // A row's final status has arrived (after on_status_changed for it).
  std::function<void(std::size_t row)> on_row_finished;
  std::function<void(std::size_t row, const RowOutcome& outcome)> on_row_outcome;

  // Handles messages and requests until the job has ended; call from the thread that owns the
  // list.
  void run_until_job_ended();

  // Log lines in arrival order (the log list shows them newest first).
  const std::vector<std::wstring>& log_lines() const { return log_; }
  bool buttons_enabled() const { return buttons_enabled_; }

  void post_log_line(std::wstring text) override;
  void post_file_progress(std::wstring name, std::wstring status) override;
  void post_row_status(std::size_t row, std::wstring status) override;
  void post_row_progress(std::size_t row, std::wstring status) override;
  void post_row_outcome(std::size_t row, RowOutcome outcome) override;
  void post_job_ended() override;

 private:
  void run_on_front_end(const std::function<void(JobFrontEnd&)>& request) override;
  const FileList& files() const override { return list_; }
  void set_buttons_enabled(bool enabled) override { buttons_enabled_ = enabled; }
  void post(std::function<void()> message);

  FileList& list_;
  std::vector<std::wstring> log_;
  bool buttons_enabled_ = true;
  bool ended_ = false;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
};
