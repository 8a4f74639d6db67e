/*
 * Drives the Qt ReelwrightDialog in-process, with no user involved. Widgets are found by the
 * object name control_<id>, using the same numeric ids the Win32 tests pass to GetDlgItem.
 * Recordings reach the dialog through add_recordings, add_arguments and synthetic drag and drop
 * events, and status reaches it through posted events that sendPostedEvents delivers before the
 * next check. A modal message box is answered by a zero-delay single-shot timer queued before the
 * call that opens it; the box's own event loop fires that timer. The job tests run the real
 * conversion with scripted tools and spin the event loop until the job ends or a deadline passes.
 */
#include "converter/ui/qt/reelwright_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>
#include <QSettings>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include "converter/core/job_state.h"
#include "tests/converter/job_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"

namespace {

// EXPECT rather than ASSERT is used so this non-void helper can still return. A missing widget
// marks the test failed and yields null.
template <typename T>
T* control(ReelwrightDialog& dialog, int id) {
  T* widget = dialog.findChild<T*>(QStringLiteral("control_%1").arg(id));
  EXPECT_NE(widget, nullptr) << id;
  return widget;
}

// A cell with no item reads as an empty string, so a check on an unfilled cell compares texts
// instead of dereferencing null.
QString cell(ReelwrightDialog& dialog, int row, int column) {
  const QTableWidgetItem* item = control<QTableWidget>(dialog, 1004)->item(row, column);
  return item != nullptr ? item->text() : QString();
}

// Checks the caption, the labels of the four buttons, the two header texts and the column widths
// of 380 and 88 pixels. The Win32 tests check the same values on the native window.
TEST(ReelwrightDialog, CaptionControlsAndColumns) {
  ReelwrightDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("录像文件转码工具V3.2-20180525 (" RW_VERSION ")"));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // fixed size
  EXPECT_EQ(control<QPushButton>(dialog, 1002)->text(), QStringLiteral("选择文件"));
  EXPECT_EQ(control<QPushButton>(dialog, 1003)->text(), QStringLiteral("转码"));
  EXPECT_EQ(control<QPushButton>(dialog, 1005)->text(), QStringLiteral("删除"));
  EXPECT_EQ(control<QPushButton>(dialog, 1006)->text(), QStringLiteral("清空"));
  auto* table = control<QTableWidget>(dialog, 1004);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("文件"));
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("完成情况"));
  EXPECT_EQ(table->columnWidth(0), 380);
  EXPECT_EQ(table->columnWidth(1), 88);
  EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(dialog.windowIcon().isNull());
  // The memory panel is filled at start-up.
  EXPECT_GT(control<QLineEdit>(dialog, 1008)->text().toULongLong(), 0u);
  // Control 1009 is only required to be non-empty, because its figure depends on the machine.
  EXPECT_FALSE(control<QLineEdit>(dialog, 1009)->text().isEmpty());
}

// Resetting tool_output_pipe before handing the state to the dialog makes that start-up step fail
// inside the constructor.
TEST(ReelwrightDialog, WithoutThePipeItSaysSoAndSkipsTheMemoryPanel) {
  auto state = std::make_unique<JobState>();
  state->tool_output_pipe.reset();
  QString caption, text;
  // The dialog's constructor blocks in the error box. This timer, queued first, runs from the
  // box's own event loop, records the caption and text, and accepts the box so the constructor can
  // return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  ReelwrightDialog dialog(std::move(state));
  EXPECT_EQ(caption, QStringLiteral("错误"));
  EXPECT_EQ(text, QStringLiteral("初始化信息管道信息失败."));
  EXPECT_TRUE(control<QLineEdit>(dialog, 1008)->text().isEmpty());
  // With the pipe missing, no QTimer child of the dialog may be running after construction.
  for (const QTimer* timer : dialog.findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());
}

// The same file is listed once; recordings of one name in different folders are all listed.
TEST(ReelwrightDialog, ChooserResultAddsRowsOnceEach) {
  ReelwrightDialog dialog;
  // Four paths give three rows. The second /a/x.rkv is dropped as the same file, while /b/X.RKV
  // stays because it is in another folder.
  dialog.add_recordings({QStringLiteral("/a/x.rkv"), QStringLiteral("/b/X.RKV"), QStringLiteral("/a/cam1.rkv"),
                         QStringLiteral("/a/x.rkv")});
  ASSERT_EQ(dialog.files().size(), 3u);
  EXPECT_EQ(cell(dialog, 0, 0), QStringLiteral("x.rkv"));
  // Every new row's status column starts at ×.
  EXPECT_EQ(cell(dialog, 0, 1), QStringLiteral("×"));
  EXPECT_EQ(cell(dialog, 1, 0), QStringLiteral("X.RKV"));
  EXPECT_EQ(cell(dialog, 2, 0), QStringLiteral("cam1.rkv"));
  EXPECT_EQ(control<QTableWidget>(dialog, 1004)->rowCount(), 3);
}

// An export as a person hands it to the window: on its command line, then dropped onto it. A
// folder is walked for recordings; other files in it stay out.
TEST(ReelwrightDialog, ListsRecordingsFromTheCommandLineAndFromDrops) {
  testsupport::TempDir folder;
  // notes.txt is written as a recording too, so only its name can keep it out of the list.
  for (const char* name : {"ch01/0001.rkv", "ch01/0002.RKV", "ch02/0001.rkv", "ch02/notes.txt", "loose.rkv"}) {
    std::filesystem::create_directories((folder / name).parent_path());
    jobtest::write_recording(folder / name, false);
  }
  // Turns a path relative to the temporary folder into the QString form that the dialog's
  // directories are compared with.
  const auto text = [&](const char* relative) { return QString::fromStdWString(platform::wide_from_path(folder / relative)); };

  ReelwrightDialog dialog;
  // The "--" argument adds no row. Folder ch01 adds both of its recordings, including the one with
  // an upper-case extension.
  dialog.add_arguments({QStringLiteral("--"), text("ch01")});
  ASSERT_EQ(dialog.files().size(), 2u);
  EXPECT_EQ(cell(dialog, 0, 0), QStringLiteral("0001.rkv"));
  EXPECT_EQ(cell(dialog, 1, 0), QStringLiteral("0002.RKV"));

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(text("ch02")), QUrl::fromLocalFile(text("loose.rkv")),
                QUrl::fromLocalFile(text("ch01/0001.rkv"))});
  auto* table = control<QTableWidget>(dialog, 1004);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &enter);
  // The drag-enter event must be accepted; a real drag only delivers its drop after that.
  EXPECT_TRUE(enter.isAccepted());
  // The drop lands at the centre of the file table and carries a folder, a loose file and a file
  // that is already listed.
  QDropEvent drop(QPointF(table->geometry().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &drop);
  ASSERT_EQ(dialog.files().size(), 4u);  // ch01/0001.rkv was there already
  EXPECT_EQ(cell(dialog, 2, 0), QStringLiteral("0001.rkv"));
  // A row's directory is stored as the folder path followed by a '/'.
  EXPECT_EQ(QString::fromStdWString(dialog.files().row(2).directory), text("ch02") + QLatin1Char('/'));
  EXPECT_EQ(cell(dialog, 3, 0), QStringLiteral("loose.rkv"));
  EXPECT_EQ(table->rowCount(), 4);
}

// The tool's progress value shows as a percentage; dots and final marks as they are.
TEST(ReelwrightDialog, ProgressValuesShowAsPercentages) {
  ReelwrightDialog dialog;
  dialog.add_recordings({QStringLiteral("/a/cam1.rkv"), QStringLiteral("/b/cam1.rkv")});
  // Status events address rows by index, so the two files that share the name cam1.rkv each get
  // their own status.
  QCoreApplication::postEvent(&dialog, new RowStatusEvent(1, QStringLiteral("45")));
  QCoreApplication::postEvent(&dialog, new RowStatusEvent(0, QStringLiteral("．．")));
  QCoreApplication::sendPostedEvents(&dialog);
  EXPECT_EQ(cell(dialog, 0, 1), QStringLiteral("．．"));
  // The bare number 45 is shown with a percent sign, while the dots are shown unchanged.
  EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("45%"));
}

TEST(ReelwrightDialog, DeleteAndClearButtons) {
  ReelwrightDialog dialog;
  dialog.add_recordings({QStringLiteral("/a/1.rkv"), QStringLiteral("/a/2.rkv"), QStringLiteral("/a/3.rkv")});
  auto* table = control<QTableWidget>(dialog, 1004);
  table->selectRow(1);
  // With row 1 selected, delete removes 2.rkv and leaves 1.rkv and 3.rkv.
  control<QPushButton>(dialog, 1005)->click();
  EXPECT_EQ(cell(dialog, 0, 0), QStringLiteral("1.rkv"));
  EXPECT_EQ(cell(dialog, 1, 0), QStringLiteral("3.rkv"));
  // This second delete removes 1.rkv, the first row.
  control<QPushButton>(dialog, 1005)->click();  // nothing selected: the first row goes
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(cell(dialog, 0, 0), QStringLiteral("3.rkv"));
  control<QPushButton>(dialog, 1006)->click();
  EXPECT_EQ(table->rowCount(), 0);
  control<QPushButton>(dialog, 1005)->click();  // empty list: nothing happens
  EXPECT_EQ(dialog.files().size(), 0u);
}

TEST(ReelwrightDialog, PostedMessagesUpdateLogAndRows) {
  ReelwrightDialog dialog;
  dialog.add_recordings({QStringLiteral("/a/CAM1.RKV"), QStringLiteral("/b/cam2.rkv")});
  QCoreApplication::postEvent(&dialog, new LogLineEvent(QStringLiteral("older")));
  QCoreApplication::postEvent(&dialog, new LogLineEvent(QStringLiteral("newer")));
  // FileProgressEvent finds a row by its file name with a lower-case ".rkv" taken off. CAM1.RKV
  // has no such ending, so "cam1" matches nothing, while "cam2" matches cam2.rkv.
  QCoreApplication::postEvent(&dialog, new FileProgressEvent(QStringLiteral("cam1"), QStringLiteral("√")));
  QCoreApplication::postEvent(&dialog, new FileProgressEvent(QStringLiteral("cam2"), QStringLiteral("45")));
  QCoreApplication::sendPostedEvents(&dialog);
  auto* log = control<QListWidget>(dialog, 1001);
  ASSERT_EQ(log->count(), 2);
  // Log lines are inserted on top, so "newer", posted second, is item 0.
  EXPECT_EQ(log->item(0)->text(), QStringLiteral("newer"));
  EXPECT_EQ(cell(dialog, 0, 1), QStringLiteral("×"));  // CAM1.RKV has no ".rkv"
  EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("45%"));
}

TEST(ReelwrightDialog, ButtonsFollowTheJob) {
  ReelwrightDialog dialog;
  dialog.set_buttons_enabled(false);
  // These four ids are the choose, convert, delete and clear buttons, going by the labels in
  // CaptionControlsAndColumns.
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_FALSE(control<QPushButton>(dialog, id)->isEnabled()) << id;
  dialog.set_buttons_enabled(true);
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_TRUE(control<QPushButton>(dialog, id)->isEnabled()) << id;
}

// The choice to keep H.265 is remembered from one window to the next; it follows the buttons.
TEST(ReelwrightDialog, KeepH265BoxIsRemembered) {
  testsupport::TempDir settings;
  // The settings are pointed at a temporary folder, so the values this test writes stay out of the
  // user's own settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.path().string()));
  // Both true and false are tried, so a default that happens to match cannot make the test pass.
  for (const bool keep : {true, false}) {
    {
      // This dialog is destroyed at the end of the block before the next one is built. The value
      // read back can therefore only come from the stored settings.
      ReelwrightDialog dialog;
      auto* box = control<QCheckBox>(dialog, 1010);
      EXPECT_EQ(box->text(), QStringLiteral("保留 H.265 编码"));
      box->setChecked(keep);
      // set_buttons_enabled(false) disables the H.265 box along with the buttons.
      dialog.set_buttons_enabled(false);
      EXPECT_FALSE(box->isEnabled());
    }
    ReelwrightDialog again;
    EXPECT_EQ(control<QCheckBox>(again, 1010)->isChecked(), keep);
  }
}

// How many recordings are converted at once is remembered like the H.265 choice.
TEST(ReelwrightDialog, JobsSettingIsRemembered) {
  testsupport::TempDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.path().string()));
  {
    ReelwrightDialog dialog;
    auto* jobs = control<QSpinBox>(dialog, 1012);
    // With an empty settings folder, the number of jobs starts at one.
    EXPECT_EQ(jobs->value(), 1);
    jobs->setValue(3);
    dialog.set_buttons_enabled(false);
    EXPECT_FALSE(jobs->isEnabled());
  }
  ReelwrightDialog again;
  // The 3 set in the destroyed dialog must come back in the new one.
  EXPECT_EQ(control<QSpinBox>(again, 1012)->value(), 3);
}

TEST(ReelwrightDialog, DoubleClickShowsTheLineInAMessageBox) {
  ReelwrightDialog dialog;
  dialog.add_log_line(QStringLiteral("2026-12-12 10:11:12.0123转码服务启动..."));
  auto* log = control<QListWidget>(dialog, 1001);
  QString caption, text;
  // As in the pipe test, this timer answers the modal box that the double-click opens below.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  // Emitting the signal from this thread runs the dialog's slot at once, so the box is shown and
  // accepted before the checks that follow.
  emit log->itemDoubleClicked(log->item(0));
  EXPECT_EQ(caption, QStringLiteral("提示"));
  // The box's text is the whole log line, unchanged.
  EXPECT_EQ(text, QStringLiteral("2026-12-12 10:11:12.0123转码服务启动..."));
}

}  // namespace

namespace {

// The convert button runs the real conversion job with a stand-in packer: the row reaches "√",
// the log fills, and the buttons are disabled during the job and enabled after it.
TEST(ReelwrightDialogJob, ConvertWithAStandInPacker) {
  testsupport::ToolFolder tools;
  // Both tool names are installed from the one fake_tool program. The script below then tells the
  // StreamPacker copy what to do.
  tools.install("fake_tool", "StreamPacker");
  tools.install("fake_tool", "ffmpeg");
  // The script pauses, runs its avi step, and prints a progress line at 45. After a second pause
  // it prints the Progress:100 line in the marker form that the StreamPacker tests check, then
  // exits with 0.
  tools.script("StreamPacker", "sleep 300\navi\nprint @@[cv]+cam1>##<Progress:45\\r\\n\nsleep 300\n"
                               "print @@[cv]+cam1>##<Progress:100\\r\\n\nexit 0\n");
  testsupport::TempDir folder;
  jobtest::write_recording(folder / "cam1.rkv", false);

  ReelwrightDialog dialog;
  // The tool paths must be set before the click so that the job starts the scripted programs.
  dialog.set_tool_paths({tools.path() / "StreamPacker", tools.path() / "ffmpeg"});
  dialog.add_recordings({QString::fromStdWString(platform::wide_from_path(folder / "cam1.rkv"))});
  control<QPushButton>(dialog, 1003)->click();

  // The disabled state lasts only while the job runs, so it is sampled on every 50-millisecond
  // slice of event processing.
  bool disabled_seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (dialog.job_running() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    disabled_seen |= !control<QPushButton>(dialog, 1003)->isEnabled();
  }
  // A failure here means the job was still running at the 60-second deadline.
  ASSERT_FALSE(dialog.job_running());
  EXPECT_TRUE(disabled_seen);
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_TRUE(control<QPushButton>(dialog, id)->isEnabled()) << id;
  EXPECT_EQ(cell(dialog, 0, 1), QStringLiteral("√"));
  auto* log = control<QListWidget>(dialog, 1001);
  ASSERT_GE(log->count(), 4);
  EXPECT_TRUE(log->item(0)->text().endsWith(QStringLiteral("转码服务结束...")));  // newest on top
  // The oldest line, at the bottom of the log, is the start line.
  EXPECT_TRUE(log->item(log->count() - 1)->text().endsWith(QStringLiteral("转码服务启动...")));
}

// Closing the window while a tool runs stops it: the tool that would never end is gone when the
// window is.
TEST(ReelwrightDialogJob, ClosingTheWindowStopsTheTool) {
  testsupport::ToolFolder tools;
  tools.install("fake_tool", "StreamPacker");
  tools.install("fake_tool", "ffmpeg");
  // The args step leaves StreamPacker.args behind, which the loop below waits for. The hang step
  // keeps the tool running.
  tools.script("StreamPacker", "args\nhang\n");
  testsupport::TempDir folder;
  jobtest::write_recording(folder / "cam1.rkv", false);
  auto state = std::make_unique<JobState>();
  // This pointer is taken before the state moves into the dialog, so the test can ask for the tool
  // process while the dialog still exists.
  JobState* seen = state.get();
  std::shared_ptr<platform::Process> tool;
  {
    ReelwrightDialog dialog(std::move(state));
    dialog.set_tool_paths({tools.path() / "StreamPacker", tools.path() / "ffmpeg"});
    dialog.add_recordings({QString::fromStdWString(platform::wide_from_path(folder / "cam1.rkv"))});
    control<QPushButton>(dialog, 1003)->click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(tools.path() / "StreamPacker.args") && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The shared_ptr keeps the process object alive after the dialog and its state are destroyed
    // at the end of the block, so its exit code can still be read.
    tool = seen->current_tool_process();
    ASSERT_NE(tool, nullptr);
  }
  // Destroying the dialog must have ended the tool, so by now the tool has an exit code.
  EXPECT_TRUE(tool->exit_code().has_value()) << "the tool still runs";
}

}  // namespace
