/*
 * Builds the converter's fixed-size Qt window: a file table, four buttons, two option boxes kept
 * in the user's settings, a memory panel refreshed by a timer, and a log list. Recordings come in
 * through arguments, drag and drop or the file chooser, and all of them pass through
 * add_recordings, which refuses them while a job exists. start_conversion creates a ConversionJob
 * over this window's host and state. The job's threads report through QtJobHost as custom events
 * that customEvent applies, and the job-ended event joins and drops the job. The destructor
 * detaches the host before it stops any job that is still running.
 */
#include "converter/ui/qt/reelwright_dialog.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <chrono>

#include "converter/core/conversion_job.h"
#include "converter/core/job_texts.h"
#include "converter/core/memory_panel.h"
#include "converter/core/recording_collector.h"
#include "converter/ui/qt/qt_job_host.h"
#include "converter/ui/resource_ids.h"
#include "converter/ui/window_title.h"
#include "platform/process.h"
#include "converter/ui/qt/dialog_units.h"
#include "converter/ui/reelwright_icon.xpm"

namespace {

// The "(&A)" marks A as the menu item's keyboard accelerator.
const QString kAboutItem = QStringLiteral("关于 Reelwright(&A)...");
// The window's remembered choices, in the user's settings of this program.
constexpr const char* kKeepH265Setting = "keep_h265";
constexpr const char* kJobsSetting = "jobs";
// Each call opens the same organisation and application store, so reads and writes from any
// handler meet in one place.
QSettings settings() { return QSettings(QStringLiteral("Reelwright"), QStringLiteral("reelwright")); }

// How long closing the window waits for a stopped conversion to clean up.
constexpr std::chrono::milliseconds kCloseWait{10000};

// These widths are in pixels, unlike the dialog-unit geometry of the controls.
constexpr int kNameColumnWidth = 380;
constexpr int kStatusColumnWidth = 88;

QString to_qt(const std::wstring& text) { return QString::fromStdWString(text); }

// Widgets are named after the control ids of the Windows dialog, so tests find them by id.
QString control_name(int id) { return QStringLiteral("control_%1").arg(id); }

}  // namespace

// Delegates to the constructor that takes a JobState, giving it a fresh one.
ReelwrightDialog::ReelwrightDialog(QWidget* parent) : ReelwrightDialog(std::make_unique<JobState>(), parent) {}

ReelwrightDialog::ReelwrightDialog(std::unique_ptr<JobState> job_state, QWidget* parent)
    : QDialog(parent),
      tools_(find_tools(platform::executable_directory())),
      job_state_(std::move(job_state)),
      job_host_(std::make_unique<QtJobHost>(this)) {
  setWindowTitle(QString::fromStdWString(window_title()));
  setAcceptDrops(true);
  setWindowIcon(QIcon(QPixmap(reelwright_icon_xpm)));
  // A fixed-size dialog with a close button only: no minimise or maximise box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The font is set before build_controls because DialogUnits measures this font. Every control's
  // size and place therefore follows from the 9-point font.
  QFont dialog_font = font();
  dialog_font.setPointSize(9);
  setFont(dialog_font);
  build_controls();

  if (!job_state_->tool_output_pipe) {
    QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("初始化信息管道信息失败."));
    return;  // the window stays, without the memory panel's figures and timer
  }
  // Filled once at once, so the panel shows figures before the first timer tick.
  refresh_memory_panel();
  // Parented to the dialog, so Qt deletes the timer with the window.
  memory_timer_ = new QTimer(this);
  connect(memory_timer_, &QTimer::timeout, this, &ReelwrightDialog::refresh_memory_panel);
  memory_timer_->start(kMemoryRefreshMs);
}

ReelwrightDialog::~ReelwrightDialog() {
  job_host_->detach();  // from here on the job's posts and requests no longer reach this window
  // Closing the window stops the conversion: its tool, partial output and temporary files go.
  if (job_) {
    // The job may still make a request of the window (it got in before the detach): the wait
    // answers such requests instead of blocking this thread outright.
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    // A zero wait makes cancel return at once. The loop then polls in 20 ms slices until the 10 s
    // of kCloseWait have passed.
    bool ended = job_->cancel(std::chrono::milliseconds(0));
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      job_host_->answer_waiting_requests();
      ended = job_->wait_for_end(std::chrono::milliseconds(20));
    }
    // Only a job known to have ended is joined; joining one still waiting for its tool would block
    // this thread.
    if (ended) {
      job_->join();
      job_.reset();
    }
  }
  if (job_) {
    // A job can wait for its tool for good; closing the window must still end the program.
    // The job keeps its host and state, which therefore stay alive with it until the process
    // ends (the program exits right after the dialog).
    job_state_->stop_request = true;
    (void)job_.release();
    (void)job_host_.release();
    (void)job_state_.release();
  }
}

void ReelwrightDialog::build_controls() {
  // Sizes come from dialog units: with an average character 6 px wide, du.x(419) is 419*6/4 + 0.5,
  // which truncates to 629 px.
  const DialogUnits du(fontMetrics());
  setFixedSize(du.x(419), du.y(252));

  // The table starts with no rows; show_row grows the row count as rows are drawn.
  file_table_ = new QTableWidget(0, 2, this);
  file_table_->setObjectName(control_name(IDC_FILE_LIST));
  file_table_->setGeometry(du.rect(7, 7, 273, 132));
  file_table_->setHorizontalHeaderLabels({QStringLiteral("文件"), QStringLiteral("完成情况")});
  file_table_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  file_table_->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
  file_table_->setColumnWidth(0, kNameColumnWidth);
  file_table_->setColumnWidth(1, kStatusColumnWidth);
  file_table_->verticalHeader()->hide();
  file_table_->setShowGrid(true);
  // Whole-row, single selection: remove_row sees at most one selected row, and cells cannot be
  // edited.
  file_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  file_table_->setSelectionMode(QAbstractItemView::SingleSelection);
  file_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_table_->setFrameShape(QFrame::StyledPanel);

  const auto make_button = [&](int id, const char* text, int y) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(control_name(id));
    button->setGeometry(du.rect(280, y, 50, 14));
    // With auto-default off, pressing Enter does not click whichever button has the focus.
    button->setAutoDefault(false);
    return button;
  };
  choose_button_ = make_button(IDC_CHOOSE_FILES, "选择文件", 7);
  convert_button_ = make_button(IDC_CONVERT, "转码", 21);
  delete_button_ = make_button(IDC_DELETE, "删除", 36);
  clear_button_ = make_button(IDC_CLEAR, "清空", 50);
  connect(choose_button_, &QPushButton::clicked, this, &ReelwrightDialog::choose_files);
  connect(convert_button_, &QPushButton::clicked, this, &ReelwrightDialog::start_conversion);
  connect(delete_button_, &QPushButton::clicked, this, &ReelwrightDialog::remove_row);
  connect(clear_button_, &QPushButton::clicked, this, &ReelwrightDialog::clear_rows);

  keep_h265_box_ = new QCheckBox(QStringLiteral("保留 H.265 编码"), this);
  keep_h265_box_->setObjectName(control_name(IDC_KEEP_H265));
  keep_h265_box_->setGeometry(du.rect(335, 9, 77, 10));
  // Restores the saved choice, false when none was saved. The toggled handler writes every change
  // back at once.
  keep_h265_box_->setChecked(settings().value(kKeepH265Setting, false).toBool());
  connect(keep_h265_box_, &QCheckBox::toggled, this, [](bool keep) { settings().setValue(kKeepH265Setting, keep); });

  auto* jobs_label = new QLabel(QStringLiteral("同时转码:"), this);
  jobs_label->setObjectName(control_name(IDC_JOBS_LABEL));
  jobs_label->setGeometry(du.rect(335, 25, 40, 8));
  jobs_box_ = new QSpinBox(this);
  jobs_box_->setObjectName(control_name(IDC_JOBS));
  jobs_box_->setGeometry(du.rect(377, 22, 30, 14));
  // setRange comes before setValue, so QSpinBox clamps a saved count that falls outside 1 to
  // kMostWindowJobs.
  jobs_box_->setRange(1, kMostWindowJobs);
  jobs_box_->setValue(settings().value(kJobsSetting, 1).toInt());
  connect(jobs_box_, &QSpinBox::valueChanged, this, [](int jobs) { settings().setValue(kJobsSetting, jobs); });

  auto* memory_group = new QGroupBox(QStringLiteral("系统内存信息"), this);
  memory_group->setGeometry(du.rect(282, 69, 130, 69));
  // The group box's children are placed in dialog coordinates like every other control.
  const QPoint group_origin = memory_group->pos();
  // Reparents the widget into the group and shifts it by the group's origin. A label given at
  // du.x(289) then sits du.x(289) − du.x(282) pixels inside the group, about 7 units.
  const auto place = [&](QWidget* widget, QRect rect) {
    widget->setParent(memory_group);
    widget->setGeometry(rect.translated(-group_origin));
  };
  // The label is created without a parent; place() makes the group its owner.
  const auto make_label = [&](const char* text, QRect rect) { place(new QLabel(QString::fromUtf8(text)), rect); };
  const auto make_edit = [&](int id, QRect rect) {
    auto* edit = new QLineEdit;
    edit->setObjectName(control_name(id));
    edit->setReadOnly(true);  // figures to read, not to type
    place(edit, rect);
    return edit;
  };
  make_label("总内存:", du.rect(289, 83, 24, 8));
  total_memory_ = make_edit(IDC_TOTAL_MEMORY, du.rect(327, 83, 51, 12));
  make_label("(MB)", du.rect(385, 84, 16, 8));
  make_label("可用内存:", du.rect(289, 101, 31, 8));
  available_memory_ = make_edit(IDC_AVAILABLE_MEMORY, du.rect(327, 100, 50, 12));
  make_label("(MB)", du.rect(385, 101, 16, 8));
  make_label("空闲内存:", du.rect(289, 118, 31, 8));
  free_memory_ = make_edit(IDC_FREE_MEMORY, du.rect(326, 117, 51, 12));
  make_label("(%)", du.rect(387, 119, 14, 8));

  log_list_ = new QListWidget(this);
  log_list_->setObjectName(control_name(IDC_LOG_LIST));
  log_list_->setGeometry(du.rect(7, 149, 405, 96));
  // Both scroll bars always show, so long log lines can be scrolled sideways.
  log_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_list_->setFrameShape(QFrame::StyledPanel);
  // A double-click shows the whole line in a message box, for lines wider than the list.
  connect(log_list_, &QListWidget::itemDoubleClicked, this, &ReelwrightDialog::show_log_line);
}

void ReelwrightDialog::add_recordings(const QStringList& paths) {
  // The list must not change under a running job (its buttons are disabled for that reason).
  if (job_) return;
  std::vector<std::wstring> inputs;
  for (const QString& path : paths) inputs.push_back(path.toStdWString());
  CollectOptions options;
  options.walk_folders = true;
  // The count before collecting marks where the new rows start. With 3 rows and 2 recordings
  // added, only rows 3 and 4 are drawn, and the existing rows stay untouched.
  const std::size_t before = files_.size();
  collect_recordings(files_, inputs, options);
  for (std::size_t row = before; row < files_.size(); ++row) show_row(row);
}

// The first "--" ends the options: after it every argument is a path, and before it any argument
// starting with '-' is dropped. For example, ["-x", "a", "--", "-b"] gives the paths ["a", "-b"].
void ReelwrightDialog::add_arguments(const QStringList& arguments) {
  QStringList paths;
  bool options_done = false;
  for (const QString& argument : arguments) {
    if (!options_done && argument == QStringLiteral("--")) {
      options_done = true;
    } else if (options_done || !argument.startsWith(QLatin1Char('-'))) {
      paths.push_back(argument);
    }
  }
  add_recordings(paths);
}

void ReelwrightDialog::dragEnterEvent(QDragEnterEvent* event) {
  // A drag is offered only when it carries URLs and no job exists, so the cursor already shows a
  // refusal while a conversion runs.
  if (!job_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ReelwrightDialog::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // URLs that are not local files are left out without notice.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  // With no local paths, or with a job running, the drop is left unaccepted.
  if (paths.isEmpty() || job_) return;
  add_recordings(paths);
  event->acceptProposedAction();
}

void ReelwrightDialog::choose_files() {
  // The filter offers only .rkv files in the chooser.
  const QStringList paths = QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("RKV(*.rkv)"));
  add_recordings(paths);  // a cancelled dialog returns nothing and adds nothing
}

void ReelwrightDialog::remove_row() {
  const auto selected_rows = file_table_->selectionModel()->selectedRows();
  std::optional<std::size_t> selected;
  // Passes nothing when no row is selected, which leaves the choice of row to
  // remove_selected_or_first.
  if (!selected_rows.isEmpty()) selected = static_cast<std::size_t>(selected_rows.first().row());
  files_.remove_selected_or_first(selected);
  // The whole table is redrawn, because every row after the removed one moves up.
  show_all_rows();
}

void ReelwrightDialog::clear_rows() {
  files_.clear();
  show_all_rows();
}

void ReelwrightDialog::show_row(std::size_t index) {
  const FileRow& row = files_.row(index);
  const int table_row = static_cast<int>(index);
  // Only grows the table; show_all_rows sets the exact count when rows go.
  if (file_table_->rowCount() <= table_row) file_table_->setRowCount(table_row + 1);
  auto* name = new QTableWidgetItem(to_qt(row.name));
  name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  file_table_->setItem(table_row, 0, name);
  // The status cell shows the text job_texts::shown_status derives from the row's status, not the
  // raw value.
  auto* status = new QTableWidgetItem(to_qt(job_texts::shown_status(row.status)));
  status->setTextAlignment(Qt::AlignCenter);
  file_table_->setItem(table_row, 1, status);
}

void ReelwrightDialog::show_all_rows() {
  // Clearing the selection first keeps a later remove_row from acting on an index left from before
  // the redraw.
  file_table_->clearSelection();
  file_table_->setRowCount(static_cast<int>(files_.size()));
  for (std::size_t i = 0; i < files_.size(); ++i) show_row(i);
}

void ReelwrightDialog::add_log_line(const QString& line) {
  // The line goes to log_ as well as to the list, where it is inserted at the top, so the newest
  // line shows first.
  log_.add(line.toStdWString());
  log_list_->insertItem(0, line);
}

void ReelwrightDialog::set_file_progress(const QString& name, const QString& status) {
  // Only a row that apply_progress reports as changed is redrawn; a name it does not match changes
  // nothing on screen.
  if (const auto row = files_.apply_progress(name.toStdWString(), status.toStdWString())) show_row(*row);
}

void ReelwrightDialog::set_buttons_enabled(bool enabled) {
  for (QPushButton* button : {choose_button_, convert_button_, delete_button_, clear_button_}) {
    button->setEnabled(enabled);
  }
  keep_h265_box_->setEnabled(enabled);
  jobs_box_->setEnabled(enabled);
}

void ReelwrightDialog::refresh_memory_panel() {
  const auto figures = current_memory_panel_figures();
  // When the figures cannot be read, the fields keep their last values.
  if (!figures) return;
  total_memory_->setText(QString::number(figures->total_mb));
  available_memory_->setText(QString::number(figures->available_mb));
  free_memory_->setText(QString::number(figures->free_percent));
}

void ReelwrightDialog::start_conversion() {
  if (job_) return;  // the job disables this button while it runs
  // The job holds references to the host and state that this dialog owns. This is why the
  // destructor releases them together when the job cannot be ended.
  job_ = std::make_unique<ConversionJob>(*job_host_, *job_state_, tools_);
  // The options are read from the boxes when the job is made and are set before start(). Changing
  // the boxes later does not reach this job.
  job_->set_keep_h265(keep_h265_box_->isChecked());
  job_->set_jobs(static_cast<unsigned>(jobs_box_->value()));
  job_->start();
}

void ReelwrightDialog::show_log_line(QListWidgetItem* item) {
  QMessageBox::information(this, QStringLiteral("提示"), item->text(), QMessageBox::Ok);
}

void ReelwrightDialog::customEvent(QEvent* event) {
  // These event types are the ones QtJobHost posts from the job's threads; here they run on the
  // window's thread.
  if (event->type() == kLogLineEvent) {
    add_log_line(static_cast<LogLineEvent*>(event)->line());
  } else if (event->type() == kFileProgressEvent) {
    const auto* progress = static_cast<FileProgressEvent*>(event);
    set_file_progress(progress->name(), progress->status());
  } else if (event->type() == kRowStatusEvent) {
    const auto* row_status = static_cast<RowStatusEvent*>(event);
    // A status for a row past the end of the list is ignored.
    if (row_status->row() < files_.size()) {
      files_.set_status(row_status->row(), row_status->status().toStdWString());
      show_row(row_status->row());
    }
  } else if (event->type() == kJobEndedEvent) {
    // The job's thread is joined before the job is destroyed. Once job_ is empty, add_recordings
    // and drops are accepted again.
    if (job_) job_->join();
    job_.reset();
  } else {
    // Other custom events go on to QDialog's own handling.
    QDialog::customEvent(event);
  }
}

// Linux desktops give a dialog no system menu to extend; the About item lives in the window's
// context menu instead.
void ReelwrightDialog::contextMenuEvent(QContextMenuEvent* event) {
  // A local menu: exec() blocks until it closes, and then the menu goes with this function.
  QMenu menu(this);
  menu.addAction(kAboutItem, this, &ReelwrightDialog::show_about);
  menu.exec(event->globalPos());
}

void ReelwrightDialog::show_about() {
  // A modal box parented to the window, showing the icon and the program's name with its version.
  QMessageBox about(this);
  about.setWindowTitle(QStringLiteral("关于 Reelwright"));
  about.setIconPixmap(QPixmap(reelwright_icon_xpm));
  about.setText(QStringLiteral("Reelwright 3.2"));
  about.setInformativeText(QStringLiteral("把 rkv 录像文件转换为 AVI 文件。"));
  about.exec();
}
