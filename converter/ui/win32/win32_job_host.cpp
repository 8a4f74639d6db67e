#include "converter/ui/win32/win32_job_host.h"

#include <functional>

#include "converter/ui/win32/reelwright_dialog.h"
#include "converter/ui/win32/window_messages.h"

Win32JobHost::Win32JobHost(HWND window, ReelwrightDialog& dialog)
    : window_thread_(GetWindowThreadProcessId(window, nullptr)), window_(window), dialog_(&dialog) {}

void Win32JobHost::detach() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
  dialog_ = nullptr;
}

bool Win32JobHost::post(UINT message, WPARAM first, LPARAM second) {
  // Holding the lock keeps detach() (and so the window's destruction) from overlapping the post.
  std::lock_guard lock(mutex_);
  return window_ != nullptr && PostMessageW(window_, message, first, second) != FALSE;
}

void Win32JobHost::run_on_front_end(const std::function<void(JobFrontEnd&)>& request) {
  std::function<void()> call = [&] {
    // On the window's thread, where detach() happens: the dialog cannot go away while this runs.
    if (dialog_ != nullptr) request(*dialog_);
  };
  if (GetCurrentThreadId() == window_thread_) {
    call();
    return;
  }
  HWND window;
  {
    std::lock_guard lock(mutex_);
    window = window_;
  }
  if (window == nullptr) return;
  // Sent without the lock: the window's thread takes it in detach() while it closes, and it would
  // wait for this thread while this thread waits for it. A window destroyed in between makes the
  // send fail, and the call, if it still runs, sees the host detached.
  SendMessageW(window, WM_JOB_REQUEST, reinterpret_cast<WPARAM>(&call), 0);
}

void Win32JobHost::post_log_line(std::wstring text) {
  HeapText line = heap_text(text);
  if (post(WM_LOG_LINE, text_parameter(line), 0)) (void)line.release();
}

void Win32JobHost::post_file_progress(std::wstring name, std::wstring status) {
  HeapText name_text = heap_text(name);
  HeapText status_text = heap_text(status);
  if (post(WM_FILE_PROGRESS, text_parameter(name_text), static_cast<LPARAM>(text_parameter(status_text)))) {
    (void)name_text.release();
    (void)status_text.release();
  }
}

void Win32JobHost::post_row_status(std::size_t row, std::wstring status) {
  HeapText status_text = heap_text(status);
  if (post(WM_ROW_STATUS, row, static_cast<LPARAM>(text_parameter(status_text)))) (void)status_text.release();
}

void Win32JobHost::post_job_ended() { post(WM_JOB_ENDED, 0, 0); }

