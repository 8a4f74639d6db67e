// reelwright-cli [OPTIONS] [--] RECORDING...
//
// Converts recordings to AVI files as the window's convert button does: the list is filled as
// the window's file chooser fills it (a second recording of the same file name is skipped),
// the job runs once over it, and every log line is printed as the log list shows it. After the
// job, one line per row: file name, a tab, status.
// Exit status: 0 when every input was converted ("√"), 1 when one was not (skipped as a second
// recording of the same file name or as a folder, or its row ended "×"), 2 for a usage error,
// 130 when interrupted (Ctrl-C, SIGINT, SIGTERM): the running tool is stopped and its partial
// output and temporary files are removed first.
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/core/conversion_job.h"
#include "converter/core/file_list.h"
#include "converter/core/job_texts.h"
#include "converter/core/queued_job_host.h"
#include "converter/core/tool_paths.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/text.h"

namespace {

constexpr const char* kUsage =
    "usage: reelwright-cli [OPTIONS] [--] RECORDING...\n"
    "Converts rkv recordings into AVI files beside them.\n"
    "\n"
    "  --keep-h265   copy H.265 video into the AVI as it is (StreamPacker) instead of\n"
    "                re-encoding it with ffmpeg into MPEG-4, which more players play\n"
    "  -q            hide the reader's and the job's diagnostics\n"
    "  -v            show them (the default unless standard error is a terminal)\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "reelwright-cli: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

void print_line(std::FILE* out, std::wstring text) {
  // A log list shows one line per entry; a tool's line end is not part of what it shows.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  const std::string bytes = platform::utf8_from_wide(text) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fflush(out);
}

std::wstring absolute_text(const std::wstring& argument) {
  std::error_code error;
  const auto path = std::filesystem::absolute(platform::path_from_wide(argument), error);
  return error ? argument : platform::wide_from_path(path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = platform::command_line_arguments(argc, argv);
  std::vector<std::wstring> recordings;
  bool options_done = false;
  bool keep_h265 = false;
  std::optional<bool> show_diagnostics;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    if (!options_done && argument == L"--") {
      options_done = true;
    } else if (!options_done && (argument == L"--help" || argument == L"-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!options_done && argument == L"--version") {
      std::puts("reelwright-cli " RW_VERSION);
      return 0;
    } else if (!options_done && argument == L"--keep-h265") {
      keep_h265 = true;
    } else if (!options_done && (argument == L"-q" || argument == L"-v")) {
      show_diagnostics = argument == L"-v";
    } else if (!options_done && argument.size() > 1 && argument[0] == L'-') {
      return usage("unknown option " + platform::utf8_from_wide(argument));
    } else {
      recordings.push_back(argument);
    }
  }
  if (recordings.empty()) return usage("no recording given");

  // The job and the reader print diagnostics; they go to standard error, so that standard
  // output holds only what the window would show. Both diagnostic streams are unbuffered from
  // here on, so their lines keep the order they were written in. On a terminal they are hidden
  // unless asked for: a person there reads the log.
  std::FILE* out = platform::divert_standard_output();
  if (out == nullptr) out = stdout;
  const bool live = platform::is_terminal(out);
  std::FILE* errors = stderr;
  if (!show_diagnostics.value_or(!platform::is_terminal(stderr))) {
    if (std::FILE* kept = platform::silence_diagnostics()) errors = kept;
  }

  FileList list;
  bool skipped = false;
  for (const auto& recording : recordings) {
    const char* why = nullptr;
    std::error_code error;
    if (std::filesystem::is_directory(platform::path_from_wide(recording), error)) {
      why = "a folder, not a recording";
    } else if (!list.add(absolute_text(recording))) {
      why = "a recording of this file name is listed already";
    }
    if (why != nullptr) {
      skipped = true;
      std::fprintf(errors, "reelwright-cli: %s: %s\n", platform::utf8_from_wide(recording).c_str(), why);
    }
  }

  JobState state;
  if (!state.tool_output_pipe) {
    print_line(out, job_texts::log_line(L"初始化信息管道信息失败."));
    return 1;
  }

  QueuedJobHost host(list);
  bool progress_shown = false;
  host.on_log_line = [&](const std::wstring& line) {
    if (progress_shown) std::fputs("\r\x1b[K", out);
    progress_shown = false;
    print_line(out, line);
  };
  if (live) {
    host.on_status_changed = [&](std::size_t row) {
      const std::string text = platform::utf8_from_wide(list.row(row).name + L"  " + list.row(row).status);
      std::fprintf(out, "\r\x1b[K%s", text.c_str());
      std::fflush(out);
      progress_shown = true;
    };
  }

  ConversionJob job(host, state, find_tools(platform::executable_directory()));
  job.set_keep_h265(keep_h265);
  // An interrupt stops the job; the job's own end (its log lines, the rows) is still shown.
  platform::InterruptWatch interrupt([&] { job.cancel(std::chrono::milliseconds(0)); });
  job.start();
  host.run_until_job_ended();
  job.join();
  if (progress_shown) std::fputs("\r\x1b[K", out);

  bool all_converted = !skipped;
  for (std::size_t row = 0; row < list.size(); ++row) {
    print_line(out, list.row(row).name + L"\t" + list.row(row).status);
    all_converted = all_converted && list.row(row).status == job_texts::kConverted;
  }
  std::fflush(out);
  if (interrupt.interrupted()) return platform::kInterruptedExitCode;
  return all_converted ? 0 : 1;
}
