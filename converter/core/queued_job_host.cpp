/*
 * Runs a job's front-end messages on one thread through a mutex-guarded queue. post appends a
 * closure and wakes the waiting thread, and run_until_job_ended pops closures and runs them one at
 * a time until the one from post_job_ended sets ended_. Each post_ method captures its arguments
 * by value, so the closure does not depend on the caller's strings.
 */
#include "converter/core/queued_job_host.h"

#include <future>

void QueuedJobHost::post(std::function<void()> message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
  }
  queued_.notify_one();
}

void QueuedJobHost::run_on_front_end(const std::function<void(JobFrontEnd&)>& request) {
  // The task captures request by reference, which holds because this thread blocks on done until
  // the front-end thread has run it.
  std::packaged_task<void()> task([&] { request(*this); });
  auto done = task.get_future();
  post([&task] { task(); });
  done.get();
}

void QueuedJobHost::run_until_job_ended() {
  ended_ = false;
  while (!ended_) {
    std::function<void()> message;
    {
      std::unique_lock lock(mutex_);
      // The lock is released before message() runs, so a message can itself post without
      // deadlocking.
      queued_.wait(lock, [&] { return !queue_.empty(); });
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    message();
  }
}

void QueuedJobHost::post_log_line(std::wstring text) {
  post([this, text = std::move(text)] {
    log_.push_back(text);
    if (on_log_line) on_log_line(text);
  });
}

void QueuedJobHost::post_file_progress(std::wstring name, std::wstring status) {
  post([this, name = std::move(name), status = std::move(status)]() mutable {
    const auto row = list_.apply_progress(name, std::move(status));
    if (row && on_status_changed) on_status_changed(*row);
  });
}

void QueuedJobHost::post_row_status(std::size_t row, std::wstring status) {
  post([this, row, status = std::move(status)]() mutable {
    // A row index beyond the list is dropped.
    if (row >= list_.size()) return;
    list_.set_status(row, std::move(status));
    if (on_status_changed) on_status_changed(row);
    if (on_row_finished) on_row_finished(row);
  });
}

void QueuedJobHost::post_row_progress(std::size_t row, std::wstring status) {
  post([this, row, status = std::move(status)]() mutable {
    if (row >= list_.size()) return;
    list_.set_status(row, std::move(status));
    if (on_status_changed) on_status_changed(row);
  });
}

void QueuedJobHost::post_row_outcome(std::size_t row, RowOutcome outcome) {
  post([this, row, outcome = std::move(outcome)] {
    if (on_row_outcome) on_row_outcome(row, outcome);
  });
}

void QueuedJobHost::post_job_ended() {
  post([this] { ended_ = true; });
}

