#pragma once
// Connects a conversion job's threads to the Qt window. Posted messages become queued events
// for the dialog; requests run on the window's thread while the job's thread waits.
//
// The window may close while a job still runs (a tool can keep a job waiting for good). Once
// detach() has been called the window is treated as gone: posts are dropped and requests get
// neutral answers, so no job thread ever touches a destroyed widget.
#include <QObject>

#include <memory>
#include <mutex>

#include "converter/core/front_end_job_host.h"

class ReelwrightDialog;

class QtJobHost : public FrontEndJobHost {
 public:
  // Create on the window's thread.
  explicit QtJobHost(ReelwrightDialog* dialog);
  ~QtJobHost() override;

  // Called on the window's thread before the dialog goes away.
  void detach();
  // On the window's thread while it waits for the job: answers a request the job made just
  // before detach(), which would otherwise keep both waiting for each other.
  void answer_waiting_requests();

  void post_log_line(std::wstring text) override;
  void post_file_progress(std::wstring name, std::wstring status) override;
  void post_row_status(std::size_t row, std::wstring status) override;
  void post_job_ended() override;

 private:
  void run_on_front_end(const std::function<void(JobFrontEnd&)>& request) override;
  template <typename F>
  void post(F&& make_event);

  std::mutex mutex_;
  ReelwrightDialog* dialog_;  // null once detached; read under the mutex or on the window's thread
  // Lives on the window's thread for as long as this host; requests are queued calls on it, so
  // they never address the dialog itself from another thread.
  std::unique_ptr<QObject> relay_;
};
