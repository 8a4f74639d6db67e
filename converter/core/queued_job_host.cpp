#include "converter/core/queued_job_host.h"

#include <future>

void QueuedJobHost::post(std::function<void()> message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
  }
  queued_.notify_one();
}

template <typename T>
T QueuedJobHost::send(std::function<T()> request) {
  std::packaged_task<T()> task(std::move(request));
  auto answer = task.get_future();
  post([&task] { task(); });
  return answer.get();
}

void QueuedJobHost::run_until_job_ended() {
  ended_ = false;
  while (!ended_) {
    std::function<void()> message;
    {
      std::unique_lock lock(mutex_);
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
    if (row >= list_.size()) return;
    list_.set_status(row, std::move(status));
    if (on_status_changed) on_status_changed(row);
  });
}

void QueuedJobHost::post_job_ended() {
  post([this] { ended_ = true; });
}

std::size_t QueuedJobHost::row_count() {
  return send<std::size_t>([this] { return list_.size(); });
}

std::wstring QueuedJobHost::row_text(std::size_t row, int column) {
  return send<std::wstring>([this, row, column] { return list_.column_text(row, column); });
}

std::wstring QueuedJobHost::row_directory(std::size_t row) {
  return send<std::wstring>([this, row] { return list_.directory_of(row); });
}

void QueuedJobHost::enable_buttons(bool enabled) {
  send<bool>([this, enabled] {
    buttons_enabled_ = enabled;
    return enabled;
  });
}
