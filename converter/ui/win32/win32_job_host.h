#pragma once
// Connects a conversion job's threads to the native window. Posts become posted window messages
// whose texts the window releases; requests are sent to the window and carried out on its thread
// while the job's thread waits.
//
// The window may close while a job still runs (a tool can keep a job waiting for good). Once
// detach() has been called the window is treated as gone: posts are dropped and requests get
// neutral answers, so no job thread ever touches a destroyed window.
#include <windows.h>

#include <mutex>

#include "converter/core/front_end_job_host.h"

class ReelwrightDialog;

class Win32JobHost : public FrontEndJobHost {
 public:
  // Create on the window's thread.
  Win32JobHost(HWND window, ReelwrightDialog& dialog);

  // Called on the window's thread while the window is being destroyed.
  void detach();

  void post_log_line(std::wstring text) override;
  void post_file_progress(std::wstring name, std::wstring status) override;
  void post_row_status(std::size_t row, std::wstring status) override;
  void post_job_ended() override;

 private:
  void run_on_front_end(const std::function<void(JobFrontEnd&)>& request) override;
  bool post(UINT message, WPARAM first, LPARAM second);

  const DWORD window_thread_;
  std::mutex mutex_;
  HWND window_;                // null once detached; read under the mutex or on the window's thread
  ReelwrightDialog* dialog_;   // null once detached; used on the window's thread only
};
