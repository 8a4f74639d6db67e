#include "converter/ui/qt/qt_job_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "converter/ui/qt/reelwright_dialog.h"

QtJobHost::QtJobHost(ReelwrightDialog* dialog) : dialog_(dialog), relay_(std::make_unique<QObject>()) {}

QtJobHost::~QtJobHost() = default;

void QtJobHost::detach() {
  std::lock_guard lock(mutex_);
  dialog_ = nullptr;
}

template <typename F>
void QtJobHost::post(F&& make_event) {
  std::lock_guard lock(mutex_);
  // postEvent is safe from any thread; holding the lock keeps detach() (and so the dialog's
  // destruction) from overlapping it. Events still queued when the dialog dies are dropped by Qt.
  if (dialog_ != nullptr) QCoreApplication::postEvent(dialog_, make_event());
}

void QtJobHost::run_on_front_end(const std::function<void(JobFrontEnd&)>& request) {
  const auto call = [&] {
    // On the window's thread: the dialog cannot be destroyed while this runs.
    if (dialog_ != nullptr) request(*dialog_);
  };
  if (QThread::currentThread() == relay_->thread()) {
    call();
    return;
  }
  {
    // Detached, the window's thread may be waiting for this job to end: a neutral answer.
    std::lock_guard lock(mutex_);
    if (dialog_ == nullptr) return;
  }
  QMetaObject::invokeMethod(relay_.get(), call, Qt::BlockingQueuedConnection);
}

void QtJobHost::answer_waiting_requests() { QCoreApplication::sendPostedEvents(relay_.get(), QEvent::MetaCall); }

void QtJobHost::post_log_line(std::wstring text) {
  post([&] { return new LogLineEvent(QString::fromStdWString(text)); });
}

void QtJobHost::post_file_progress(std::wstring name, std::wstring status) {
  post([&] { return new FileProgressEvent(QString::fromStdWString(name), QString::fromStdWString(status)); });
}

void QtJobHost::post_row_status(std::size_t row, std::wstring status) {
  post([&] { return new RowStatusEvent(row, QString::fromStdWString(status)); });
}

void QtJobHost::post_job_ended() {
  post([] { return new QEvent(ReelwrightDialog::kJobEndedEvent); });
}

