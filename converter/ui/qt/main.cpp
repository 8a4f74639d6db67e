// reelwright: the converter's window on Linux.
//
//   reelwright [--] [RECORDING|FOLDER...]   open the window with these recordings listed
//                                   (folders walked for .rkv files)
//   reelwright --screenshot F.png   render the window with a few demo rows and log lines into
//                                   F.png without showing it (works with QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "converter/ui/qt/reelwright_dialog.h"
#include "platform/crash_dump.h"

namespace {

// Installed while statics are initialised, before anything else of the program runs.
const bool crash_handler_installed = (platform::install_crash_dump_handler(), true);

int render_screenshot(ReelwrightDialog& dialog, const QString& file) {
  dialog.add_recordings({QStringLiteral("/rec/front door.rkv"), QStringLiteral("/rec/cam1.part2.rkv"),
                         QStringLiteral("/rec/lobby.rkv"), QStringLiteral("/rec/garage.rkv")});
  dialog.set_file_progress(QStringLiteral("front door"), QStringLiteral("√"));
  dialog.set_file_progress(QStringLiteral("cam1.part2"), QStringLiteral("45"));
  dialog.set_file_progress(QStringLiteral("lobby"), QStringLiteral("．．"));
  const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.0zzz"));
  for (const char* message : {"转码服务启动...", "转码任务[front door.rkv]开始...", "转码任务[front door.rkv]结束.",
                              "转码任务[cam1.part2.rkv]开始..."}) {
    dialog.add_log_line(now + QString::fromUtf8(message));
  }
  if (!dialog.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  (void)crash_handler_installed;
  QApplication app(argc, argv);
  ReelwrightDialog dialog;
  const QStringList arguments = QApplication::arguments();
  const auto screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
  if (screenshot >= 0) {
    if (screenshot + 1 >= arguments.size()) {
      std::fputs("usage: reelwright [--screenshot FILE.png]\n", stderr);
      return 2;
    }
    return render_screenshot(dialog, arguments[screenshot + 1]);
  }
  dialog.add_arguments(arguments.mid(1));
  // The whole program is this one dialog: closing it ends the process.
  dialog.exec();
  if (dialog.job_running()) {
    // A job still waits for a tool: end the process now rather than wait for it.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
