/*
 * Runs the converter's Windows dialog, either modal or modeless, and connects its controls to the
 * file list, the log and the conversion job. The static procedure finds the object through the
 * window's user data and passes each message to handle, which sends it on to the command, timer,
 * drop and job-message handlers. The job reports back through posted messages whose texts are heap
 * copies taken over by adopt_text. initialise must run before a job can start, because it creates
 * the job state and host. destroyed detaches the host, frees any texts still queued, and stops or
 * abandons a running job.
 */
#include "converter/ui/win32/reelwright_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "converter/core/conversion_job.h"
#include "converter/core/job_state.h"
#include "converter/core/job_texts.h"
#include "converter/core/recording_collector.h"
#include "converter/core/memory_panel.h"
#include "converter/ui/win32/open_file_names.h"
#include "converter/ui/resource_ids.h"
#include "converter/ui/window_title.h"
#include "converter/ui/win32/win32_job_host.h"
#include "converter/ui/win32/window_messages.h"

namespace {

// Widths in pixels of the name and status columns of the file list view.
constexpr int kNameColumnWidth = 380;
constexpr int kStatusColumnWidth = 88;
// Room for the names of a large selection of recordings.
constexpr DWORD kFileNameBufferChars = 10 * 1024 * 1024;
constexpr int kButtons[] = {IDC_CHOOSE_FILES, IDC_CONVERT, IDC_DELETE, IDC_CLEAR, IDC_KEEP_H265, IDC_JOBS, IDC_JOBS_SPIN};

// The window's remembered choices, under the key the application keeps its settings in.
constexpr const wchar_t* kSettingsKey = L"Software\\应用程序向导生成的本地应用程序\\Reelwright\\Settings";
// Registry value names under kSettingsKey, both stored as REG_DWORD.
constexpr const wchar_t* kKeepH265Value = L"KeepH265";
constexpr const wchar_t* kJobsValue = L"Jobs";

// Returns otherwise when the key cannot be opened, the value is missing, or it is not a REG_DWORD,
// so first runs and bad entries fall back to the default.
DWORD remembered(const wchar_t* name, DWORD otherwise) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return otherwise;
  DWORD value = 0, type = 0, size = sizeof value;
  const bool read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
  RegCloseKey(key);
  return read ? value : otherwise;
}

// Creates the key if it is missing; a failure to open or write is ignored, so the choice is simply
// not remembered.
void remember(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// How long closing the window waits for a stopped conversion to clean up.
constexpr std::chrono::milliseconds kCloseWait{10000};

// Copies text into a local string because LVCOLUMNW takes a non-const pointer to it.
void add_column(HWND list, int index, const wchar_t* text, int format, int width) {
  std::wstring label(text);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = label.data();
  column.iSubItem = index;
  ListView_InsertColumn(list, index, &column);
}

// Returning TRUE for WM_INITDIALOG lets the system set the default focus; OK and Cancel both close
// the box and return their id.
INT_PTR CALLBACK about_procedure(HWND about, UINT message, WPARAM first, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(first) == IDOK || LOWORD(first) == IDCANCEL)) {
    EndDialog(about, LOWORD(first));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ReelwrightDialog::ReelwrightDialog(ToolPaths tools) : tools_(std::move(tools)) {}

// window_ is cleared at WM_NCDESTROY, so DestroyWindow runs only when the window still exists, for
// example a modeless one its caller never closed.
ReelwrightDialog::~ReelwrightDialog() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (job_) {
    // A job can wait for its tool for good; closing the window must still end the program.
    // The job keeps its host and state, which therefore stay alive with it until the process
    // ends (the program exits right after the dialog). The host was detached with the window.
    (void)job_.release();
    (void)job_host_.release();
    (void)job_state_.release();
  }
}

// Blocks until close calls EndDialog and returns its IDCANCEL; this pointer travels to
// WM_INITDIALOG as the creation parameter.
INT_PTR ReelwrightDialog::run_modal(HINSTANCE instance) {
  instance_ = instance;
  modal_ = true;
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_REELWRIGHT_DIALOG), nullptr, &ReelwrightDialog::procedure,
                         reinterpret_cast<LPARAM>(this));
}

// Returns at once with the window; close then destroys it instead of ending a dialog loop.
HWND ReelwrightDialog::create_modeless(HINSTANCE instance, HWND parent) {
  instance_ = instance;
  modal_ = false;
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_REELWRIGHT_DIALOG), parent, &ReelwrightDialog::procedure,
                            reinterpret_cast<LPARAM>(this));
}

// Messages that come before WM_INITDIALOG find no pointer in DWLP_USER and get FALSE, which means
// default handling.
INT_PTR CALLBACK ReelwrightDialog::procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
  auto* dialog = reinterpret_cast<ReelwrightDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<ReelwrightDialog*>(second);
    SetWindowLongPtrW(window, DWLP_USER, second);
    dialog->window_ = window;
  }
  if (dialog == nullptr) return FALSE;
  const INT_PTR handled = dialog->handle(message, first, second);
  // Clearing the pointer after the last message keeps stray later calls away from the object and
  // tells the destructor that the window is gone.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    dialog->window_ = nullptr;
  }
  return handled;
}

INT_PTR ReelwrightDialog::handle(UINT message, WPARAM first, LPARAM second) {
  switch (message) {
    case WM_INITDIALOG:
      initialise();
      return TRUE;
    case WM_COMMAND:
      command(LOWORD(first), HIWORD(first));
      return TRUE;
    case WM_SYSCOMMAND:
      // System commands use their low four bits internally, so they are masked before comparing
      // with IDM_ABOUTBOX.
      if ((first & 0xFFF0) == IDM_ABOUTBOX) {
        show_about();
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      close();
      return TRUE;
    case WM_TIMER:
      if (first == kMemoryTimer) refresh_memory_panel();
      return TRUE;
    case WM_PAINT:
      // Only a minimised window is painted here; otherwise FALSE leaves painting to the default
      // handler.
      if (!IsIconic(window_)) return FALSE;
      paint_minimised();
      return TRUE;
    case WM_QUERYDRAGICON:
      // A dialog procedure returns message results through DWLP_MSGRESULT, not through its return
      // value.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(icon_));
      return TRUE;
    case WM_LOG_LINE:
      add_log_line(adopt_text(first).get());
      return TRUE;
    // Both parameters carry texts; each HeapText releases its text when this block ends.
    case WM_FILE_PROGRESS: {
      const HeapText name = adopt_text(first);
      const HeapText status = adopt_text(static_cast<WPARAM>(second));
      set_file_progress(name.get(), status.get());
      return TRUE;
    }
    case WM_ROW_STATUS:
      set_row_status(first, adopt_text(static_cast<WPARAM>(second)).get());
      return TRUE;
    case WM_JOB_ENDED:
      // Joining before the reset ensures the job's thread has finished before the job object is
      // destroyed.
      if (job_) job_->join();
      job_.reset();
      return TRUE;
    case WM_DROPFILES:
      drop_files(reinterpret_cast<HDROP>(first));
      return TRUE;
    // The job passes a pointer to a callable in wParam, and the window's thread runs it.
    case WM_JOB_REQUEST:
      (*reinterpret_cast<std::function<void()>*>(first))();
      return TRUE;
    case WM_DESTROY:
      destroyed();
      return TRUE;
    default:
      return FALSE;
  }
}

void ReelwrightDialog::initialise() {
  // The About item is added only if its text resource loads.
  if (HMENU system_menu = GetSystemMenu(window_, FALSE)) {
    wchar_t about[128] = {};
    if (LoadStringW(instance_, IDS_ABOUTBOX, about, static_cast<int>(std::size(about))) > 0) {
      AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(system_menu, MF_STRING, IDM_ABOUTBOX, about);
    }
  }

  // Shared icons come from the resource cache and are never destroyed here.
  icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  small_icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  HWND list = item(IDC_FILE_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  add_column(list, 0, L"文件", LVCFMT_LEFT, kNameColumnWidth);
  add_column(list, 1, L"完成情况", LVCFMT_CENTER, kStatusColumnWidth);

  SetWindowTextW(window_, window_title().c_str());
  // A missing setting means unchecked; the jobs count falls back to 1 when missing or outside
  // 1..kMostWindowJobs, for example a stored 0 shows as 1.
  CheckDlgButton(window_, IDC_KEEP_H265, remembered(kKeepH265Value, 0) != 0 ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(window_, IDC_JOBS_SPIN, UDM_SETRANGE32, 1, kMostWindowJobs);
  const DWORD jobs = remembered(kJobsValue, 1);
  SetDlgItemInt(window_, IDC_JOBS, jobs >= 1 && jobs <= static_cast<DWORD>(kMostWindowJobs) ? jobs : 1, FALSE);
  // Set only after SetDlgItemInt has raised its EN_CHANGE, so filling in the box at start does not
  // write the setting back.
  jobs_ready_ = true;
  // Paths given through list_at_start before the window existed are listed now; job_ is still
  // null, so add_recordings takes them.
  add_recordings(initial_recordings_);
  initial_recordings_.clear();

  // The host needs window_, so it can only be made once the window exists.
  job_state_ = std::make_unique<JobState>();
  job_host_ = std::make_unique<Win32JobHost>(window_, *this);
  // When the pipe could not be made, the memory panel and its timer are not started, but the host
  // stays.
  if (!job_state_->tool_output_pipe) {
    MessageBoxW(window_, L"初始化信息管道信息失败.", L"错误", MB_OK | MB_ICONERROR);
    return;  // no memory refresh either: the window stays as it is
  }
  refresh_memory_panel();
  SetTimer(window_, kMemoryTimer, kMemoryRefreshMs, nullptr);
}

void ReelwrightDialog::command(int id, int notification) {
  switch (id) {
    case IDC_CHOOSE_FILES:
      if (notification == BN_CLICKED) choose_files();
      break;
    case IDC_CONVERT:
      if (notification == BN_CLICKED) start_conversion();
      break;
    case IDC_DELETE:
      if (notification == BN_CLICKED) remove_row();
      break;
    case IDC_CLEAR:
      if (notification == BN_CLICKED) clear_rows();
      break;
    case IDC_KEEP_H265:
      // Stores 1 when checked and 0 otherwise.
      if (notification == BN_CLICKED) remember(kKeepH265Value, IsDlgButtonChecked(window_, IDC_KEEP_H265) == BST_CHECKED);
      break;
    case IDC_JOBS:
      // Stores the clamped value from jobs(), so typing 0 stores 1.
      if (notification == EN_CHANGE && jobs_ready_) remember(kJobsValue, static_cast<DWORD>(jobs()));
      break;
    case IDC_LOG_LIST:
      if (notification == LBN_DBLCLK) show_log_line();
      break;
    case IDCANCEL:  // Esc or the close box
      close();
      break;
    default:  // Enter (IDOK) does not close the window: it has no OK button
      break;
  }
}

// Both paths end in WM_DESTROY and therefore in destroyed.
void ReelwrightDialog::close() {
  if (modal_) {
    EndDialog(window_, IDCANCEL);
  } else {
    DestroyWindow(window_);
  }
}

// The timer is killed first so no refresh reaches a window that is being torn down.
void ReelwrightDialog::destroyed() {
  KillTimer(window_, kMemoryTimer);
  if (job_host_) job_host_->detach();  // from here on the job's posts and requests are dropped
  // Messages the job posted before the detach but that were not handled yet: release their texts.
  MSG pending;
  // The range covers the job's text-carrying messages: log lines hold a text in wParam only, row
  // status in lParam only, and the others in both.
  while (PeekMessageW(&pending, window_, WM_LOG_LINE, WM_ROW_STATUS, PM_REMOVE)) {
    if (pending.message != WM_ROW_STATUS) adopt_text(pending.wParam);
    if (pending.message != WM_LOG_LINE) adopt_text(static_cast<WPARAM>(pending.lParam));
  }
  // Closing the window stops the conversion: its tool, partial output and temporary files go.
  if (job_ && job_->cancel(kCloseWait)) {
    job_->join();
    job_.reset();
  }
  if (job_) job_state_->stop_request = true;
  files_.clear();
}

void ReelwrightDialog::paint_minimised() {
  PAINTSTRUCT paint;
  HDC context = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client;
  GetClientRect(window_, &client);
  // Centres the icon; for example a 36-pixel-wide client and a 32-pixel icon give x = (36 - 32 +
  // 1) / 2 = 2.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(context, x, y, icon_);
  EndPaint(window_, &paint);
}

void ReelwrightDialog::choose_files() {
  // Ten million characters; nMaxFile counts characters, not bytes.
  std::vector<wchar_t> names(kFileNameBufferChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  // The filter is a list of NUL-separated pairs; the literal's own final NUL ends the list.
  dialog.lpstrFilter = L"RKV(*.rkv)\0*.rkv\0";
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = kFileNameBufferChars;
  dialog.lpstrDefExt = L"rkv";
  // With OFN_EXPLORER and multiple selection, the buffer holds the NUL-separated layout that
  // paths_from_open_file_names splits.
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return;  // cancelled (or failed): nothing is added
  add_recordings(paths_from_open_file_names(names.data()));
}

void ReelwrightDialog::add_recordings(const std::vector<std::wstring>& paths) {
  // The list must not change under a running job (its buttons are disabled for that reason).
  if (job_) return;
  CollectOptions options;
  options.walk_folders = true;
  // Only rows from the old count onward are drawn, so rows that were already shown are left
  // untouched.
  const std::size_t before = files_.size();
  collect_recordings(files_, paths, options);
  for (std::size_t row = before; row < files_.size(); ++row) show_row(row);
}

// Arguments starting with '-' are skipped until "--"; empty arguments and everything after "--"
// are kept. For example {"-v", "a.rkv", "--", "-b.rkv"} gives a.rkv and -b.rkv.
void ReelwrightDialog::list_at_start(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> paths;
  bool options_done = false;
  for (const std::wstring& argument : arguments) {
    if (!options_done && argument == L"--") {
      options_done = true;
    } else if (options_done || argument.empty() || argument[0] != L'-') {
      paths.push_back(argument);
    }
  }
  // Before the window exists, the paths are stored for initialise to list.
  if (window_ != nullptr) {
    add_recordings(paths);
  } else {
    initial_recordings_ = std::move(paths);
  }
}

void ReelwrightDialog::drop_files(HDROP drop) {
  std::vector<std::wstring> paths;
  // Index 0xFFFFFFFF asks DragQueryFileW for the number of dropped files.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The length excludes the terminator, so one more character is allocated and then trimmed off.
    std::wstring path(length + 1, L'\0');
    if (DragQueryFileW(drop, i, path.data(), length + 1) == 0) continue;
    path.resize(length);
    paths.push_back(std::move(path));
  }
  // Frees the drop's memory; it must come after every query.
  DragFinish(drop);
  add_recordings(paths);
}

int ReelwrightDialog::jobs() const {
  BOOL read = FALSE;
  const UINT value = GetDlgItemInt(window_, IDC_JOBS, &read, FALSE);
  // Empty or unreadable text and 0 give 1, and values above kMostWindowJobs are clamped to it.
  if (!read || value < 1) return 1;
  return value > static_cast<UINT>(kMostWindowJobs) ? kMostWindowJobs : static_cast<int>(value);
}

void ReelwrightDialog::remove_row() {
  // Searching from -1 finds the first selected row; with no selection, nullopt leaves the choice
  // of row to FileList.
  const int selected = ListView_GetNextItem(item(IDC_FILE_LIST), -1, LVNI_SELECTED);
  files_.remove_selected_or_first(selected >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(selected))
                                                : std::nullopt);
  // Removing a row shifts later indices, so the whole list is redrawn.
  show_all_rows();
}

void ReelwrightDialog::clear_rows() {
  files_.clear();
  show_all_rows();
}

void ReelwrightDialog::show_row(std::size_t index) {
  HWND list = item(IDC_FILE_LIST);
  const FileRow& row = files_.row(index);
  const int position = static_cast<int>(index);
  // Appends an item when the view is still shorter than index, otherwise overwrites it, so new
  // rows must be shown in ascending order.
  if (ListView_GetItemCount(list) <= position) {
    LVITEMW entry{};
    entry.mask = LVIF_TEXT;
    entry.iItem = position;
    entry.pszText = const_cast<wchar_t*>(row.name.c_str());
    ListView_InsertItem(list, &entry);
  } else {
    ListView_SetItemText(list, position, 0, const_cast<wchar_t*>(row.name.c_str()));
  }
  std::wstring status = job_texts::shown_status(row.status);
  ListView_SetItemText(list, position, 1, status.data());
}

void ReelwrightDialog::show_all_rows() {
  ListView_DeleteAllItems(item(IDC_FILE_LIST));
  for (std::size_t i = 0; i < files_.size(); ++i) show_row(i);
}

void ReelwrightDialog::add_log_line(std::wstring line) {
  HWND list = item(IDC_LOG_LIST);
  // Inserting at position 0 puts the newest line at the top.
  SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  // A list box scrolls sideways only as far as it is told; keep it as wide as the widest line.
  if (HDC context = GetDC(list)) {
    HGDIOBJ old_font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size{};
    if (GetTextExtentPoint32W(context, line.c_str(), static_cast<int>(line.size()), &size) && size.cx + 8 > log_extent_) {
      log_extent_ = size.cx + 8;
      SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(log_extent_), 0);
    }
    SelectObject(context, old_font);
    ReleaseDC(list, context);
  }
  log_.add(std::move(line));
}

void ReelwrightDialog::set_file_progress(const std::wstring& name, const std::wstring& status) {
  // apply_progress returns the index of the row it changed, if any, and only that row is redrawn.
  if (const auto row = files_.apply_progress(name, status)) show_row(*row);
}

void ReelwrightDialog::set_row_status(std::size_t row, std::wstring status) {
  // Indices past the end of the list are ignored.
  if (row >= files_.size()) return;
  files_.set_status(row, std::move(status));
  show_row(row);
}

void ReelwrightDialog::set_buttons_enabled(bool enabled) {
  for (int id : kButtons) EnableWindow(item(id), enabled ? TRUE : FALSE);
}

void ReelwrightDialog::refresh_memory_panel() {
  const auto figures = current_memory_panel_figures();
  // When the figures cannot be read, the previous values stay on screen.
  if (!figures) return;
  SetDlgItemTextW(window_, IDC_TOTAL_MEMORY, std::to_wstring(figures->total_mb).c_str());
  SetDlgItemTextW(window_, IDC_AVAILABLE_MEMORY, std::to_wstring(figures->available_mb).c_str());
  SetDlgItemTextW(window_, IDC_FREE_MEMORY, std::to_wstring(figures->free_percent).c_str());
}

void ReelwrightDialog::start_conversion() {
  if (job_ || !job_host_) return;  // the job disables the button while it runs
  // The H.265 choice and the job count are read from the controls at the moment the job starts.
  job_ = std::make_unique<ConversionJob>(*job_host_, *job_state_, tools_);
  job_->set_keep_h265(IsDlgButtonChecked(window_, IDC_KEEP_H265) == BST_CHECKED);
  job_->set_jobs(static_cast<unsigned>(jobs()));
  job_->start();
}

void ReelwrightDialog::show_log_line() {
  HWND list = item(IDC_LOG_LIST);
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
  if (length == LB_ERR) return;
  // LB_GETTEXT writes a terminator, so one extra character is allocated and then trimmed.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  MessageBoxW(window_, text.c_str(), L"提示", MB_OK);
}

void ReelwrightDialog::show_about() {
  // Modal About box owned by the main window; it returns once about_procedure ends it.
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUTBOX), window_, &about_procedure, 0);
}
