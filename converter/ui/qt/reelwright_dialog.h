#pragma once
// The converter's window on Qt: one fixed-size dialog with the list of recordings, the buttons
// that fill, empty and convert it, the log, and the memory panel.
#include <QDialog>
#include <QEvent>
#include <QString>
#include <QStringList>

#include <memory>

#include "converter/core/file_list.h"
#include "converter/core/front_end_job_host.h"
#include "converter/core/log_list.h"
#include "converter/core/tool_paths.h"

class ConversionJob;
class JobState;
class QtJobHost;

class QCheckBox;
class QSpinBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QTimer;

class ReelwrightDialog : public QDialog, public JobFrontEnd {
  Q_OBJECT

 public:
  // The conversion job's two messages arrive as queued events carrying their texts.
  static constexpr QEvent::Type kLogLineEvent = static_cast<QEvent::Type>(2025);
  static constexpr QEvent::Type kFileProgressEvent = static_cast<QEvent::Type>(2026);
  static constexpr QEvent::Type kRowStatusEvent = static_cast<QEvent::Type>(2027);
  static constexpr QEvent::Type kJobEndedEvent = static_cast<QEvent::Type>(2028);
  static constexpr int kMemoryRefreshMs = 2000;

  explicit ReelwrightDialog(QWidget* parent = nullptr);
  // With a job state of the caller's (the tests hand in one without a pipe).
  explicit ReelwrightDialog(std::unique_ptr<JobState> job_state, QWidget* parent = nullptr);
  ~ReelwrightDialog() override;

  // Adds a row per recording the paths name (the file chooser's answer, a drop, the command
  // line): folders are walked for recordings; a file listed already is not listed again.
  void add_recordings(const QStringList& paths);
  // The program's arguments after its own name ("--" ends options): recordings and folders to
  // list at start.
  void add_arguments(const QStringList& arguments);
  void add_log_line(const QString& line);
  void set_file_progress(const QString& name, const QString& status);
  void set_buttons_enabled(bool enabled) override;
  void refresh_memory_panel();
  // Starts a conversion job over the rows, as the convert button does; returns at once.
  void start_conversion();
  bool job_running() const { return job_ != nullptr; }
  // The tools the job starts; by default those beside the program.
  void set_tool_paths(ToolPaths tools) { tools_ = std::move(tools); }

  const FileList& files() const override { return files_; }
  const LogList& log() const { return log_; }

 protected:
  void customEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build_controls();
  void choose_files();
  void remove_row();
  void clear_rows();
  void show_log_line(QListWidgetItem* item);
  void show_about();
  void show_row(std::size_t index);
  void show_all_rows();

  FileList files_;
  LogList log_;
  ToolPaths tools_;
  std::unique_ptr<JobState> job_state_;
  std::unique_ptr<QtJobHost> job_host_;
  std::unique_ptr<ConversionJob> job_;

  QTableWidget* file_table_ = nullptr;
  QPushButton* choose_button_ = nullptr;
  QPushButton* convert_button_ = nullptr;
  QPushButton* delete_button_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  QCheckBox* keep_h265_box_ = nullptr;
  QSpinBox* jobs_box_ = nullptr;
  QLineEdit* total_memory_ = nullptr;
  QLineEdit* available_memory_ = nullptr;
  QLineEdit* free_memory_ = nullptr;
  QListWidget* log_list_ = nullptr;
  QTimer* memory_timer_ = nullptr;
};

// The events that carry the job's texts to the window's thread.
class LogLineEvent : public QEvent {
 public:
  explicit LogLineEvent(QString line) : QEvent(ReelwrightDialog::kLogLineEvent), line_(std::move(line)) {}
  const QString& line() const { return line_; }

 private:
  QString line_;
};

class RowStatusEvent : public QEvent {
 public:
  RowStatusEvent(std::size_t row, QString status)
      : QEvent(ReelwrightDialog::kRowStatusEvent), row_(row), status_(std::move(status)) {}
  std::size_t row() const { return row_; }
  const QString& status() const { return status_; }

 private:
  std::size_t row_;
  QString status_;
};

class FileProgressEvent : public QEvent {
 public:
  FileProgressEvent(QString name, QString status)
      : QEvent(ReelwrightDialog::kFileProgressEvent), name_(std::move(name)), status_(std::move(status)) {}
  const QString& name() const { return name_; }
  const QString& status() const { return status_; }

 private:
  QString name_;
  QString status_;
};
