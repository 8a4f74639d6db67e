#pragma once
// The converter's native window on Windows: dialog template 102 with the list of recordings, the
// buttons that fill, empty and convert it, the log, and the memory panel. Everything it shows
// comes from the toolkit-free core (FileList, LogList, the memory panel figures); the conversion
// job reaches it through Win32JobHost.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "converter/core/file_list.h"
#include "converter/core/front_end_job_host.h"
#include "converter/core/log_list.h"
#include "converter/core/tool_paths.h"

class ConversionJob;
class JobState;
class Win32JobHost;

class ReelwrightDialog : public JobFrontEnd {
 public:
  static constexpr UINT_PTR kMemoryTimer = 1;
  static constexpr UINT kMemoryRefreshMs = 2000;

  explicit ReelwrightDialog(ToolPaths tools);
  virtual ~ReelwrightDialog();
  ReelwrightDialog(const ReelwrightDialog&) = delete;
  ReelwrightDialog& operator=(const ReelwrightDialog&) = delete;

  // The program's way: shows the window and returns once the user has closed it.
  INT_PTR run_modal(HINSTANCE instance);
  // The tests' way: creates the window and returns it at once; the caller pumps messages.
  // The template is taken from `instance`.
  HWND create_modeless(HINSTANCE instance, HWND parent = nullptr);
  HWND window() const { return window_; }

  // Adds a row per recording the paths name (the file chooser's answer, a drop, the command
  // line): folders are walked for recordings; a file listed already is not listed again.
  void add_recordings(const std::vector<std::wstring>& paths);
  // The program's arguments after its own name ("--" ends options): recordings and folders
  // listed as the window opens (at once when it is open already).
  void list_at_start(const std::vector<std::wstring>& arguments);
  // How many recordings the next job converts at once.
  int jobs() const;
  // Starts a conversion job over the rows, as the convert button does; returns at once.
  void start_conversion();
  void set_buttons_enabled(bool enabled) override;
  void refresh_memory_panel();
  // True from the start of a job until it has ended; a job still waiting for its tool when the
  // window closes stays running (see the destructor).
  bool job_running() const { return job_ != nullptr; }

  const FileList& files() const override { return files_; }
  const LogList& log() const { return log_; }

  // Requests of the conversion job, on the window's thread.
  void set_row_status(std::size_t row, std::wstring status);

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM first, LPARAM second);
  INT_PTR handle(UINT message, WPARAM first, LPARAM second);
  void initialise();
  void command(int id, int notification);
  void close();
  void destroyed();
  void paint_minimised();

  void choose_files();
  void remove_row();
  void clear_rows();
  void show_log_line();
  void show_about();
  void add_log_line(std::wstring line);
  void set_file_progress(const std::wstring& name, const std::wstring& status);
  void drop_files(HDROP drop);
  void show_row(std::size_t index);
  void show_all_rows();
  HWND item(int id) const { return GetDlgItem(window_, id); }

  HWND window_ = nullptr;
  HINSTANCE instance_ = nullptr;
  bool modal_ = false;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  int log_extent_ = 0;
  bool jobs_ready_ = false;  // the jobs field holds its remembered value: changes are the user's
  std::vector<std::wstring> initial_recordings_;  // widest log line in pixels, for the log's horizontal scroll bar

  FileList files_;
  LogList log_;
  ToolPaths tools_;
  std::unique_ptr<JobState> job_state_;
  std::unique_ptr<Win32JobHost> job_host_;
  std::unique_ptr<ConversionJob> job_;
};
