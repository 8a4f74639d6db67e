// reelwright-cli [OPTIONS] [--] RECORDING|FOLDER...
//
// Converts recordings to AVI files as the window's convert button does: the list is filled from
// the arguments (folders walked with -r; the same file named twice is listed once), the job runs
// once over it, and every log line is printed as the log list shows it. After the job, one line
// per row: the recording (its file name, or its path where another shares the name), a tab, its
// status, and a tab and "exists" for an AVI kept by -n. On a terminal a progress line shows the
// rows done, the time left and each running recording's percentage; --json prints one JSON
// object per log line and per row instead.
// Exit status: 0 when every input was converted ("√"), 1 when one was not (skipped as a folder,
// or its row ended "×"), 2 for a usage error, 130 when interrupted (Ctrl-C, SIGINT, SIGTERM):
// every running tool is stopped and its partial output and temporary files are removed first.
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "converter/cli/json_text.h"
#include "converter/cli/progress_line.h"
#include "converter/core/conversion_job.h"
#include "converter/core/recording_collector.h"
#include "converter/core/recording_names.h"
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
    "usage: reelwright-cli [OPTIONS] [--] RECORDING|FOLDER...\n"
    "Converts rkv recordings into AVI files beside them.\n"
    "\n"
    "  -j, --jobs N          convert N recordings at once (0: one per processor core;\n"
    "                        default 1)\n"
    "  -o, --output-dir DIR  write the AVI files into DIR (made when missing); with -r\n"
    "                        the folders below a given folder are made there too\n"
    "  -r, --recursive       walk the folders given for .rkv files, all levels down\n"
    "  -n, --no-clobber      keep an AVI that exists already; its row ends \"×\"\n"
    "  --json                print one JSON object per line: each log line and each row\n"
    "  --keep-h265           copy H.265 video into the AVI as it is (StreamPacker)\n"
    "                        instead of re-encoding it with ffmpeg into MPEG-4, which\n"
    "                        more players play\n"
    "  -q                    hide the reader's and the job's diagnostics\n"
    "  -v                    show them (the default unless standard error is a terminal)\n"
    "  -h, --help            show this help\n"
    "  --version             show the version\n";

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

// A number of jobs: digits only.
std::optional<unsigned> jobs_number(const std::wstring& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  return value;
}

void write_json(std::FILE* out, const std::string& line) {
  const std::string bytes = line + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fflush(out);
}

std::string json_row(const std::wstring& recording, const std::wstring* output, const std::wstring& status,
                     const std::wstring& error, double seconds) {
  char took[32];
  std::snprintf(took, sizeof took, "%.3f", seconds);
  return "{\"type\":\"row\",\"recording\":" + json_string(recording) +
         ",\"output\":" + (output != nullptr && !output->empty() ? json_string(*output) : std::string("null")) +
         ",\"status\":" + json_string(status) +
         ",\"error\":" + (error.empty() ? std::string("null") : json_string(error)) + ",\"seconds\":" + took + "}";
}

// A terminal line is cut, so that it never wraps and the next redraw covers it whole.
constexpr std::size_t kProgressWidth = 100;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = platform::command_line_arguments(argc, argv);
  std::vector<std::wstring> recordings;
  bool options_done = false;
  bool keep_h265 = false;
  bool json = false;
  bool no_clobber = false;
  unsigned jobs = 1;
  CollectOptions collect;
  std::optional<bool> show_diagnostics;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    // The value of an option: the rest of "--name=VALUE" or the next argument.
    const auto value_of = [&](std::wstring_view long_name, std::wstring_view short_name) -> std::optional<std::wstring> {
      if (argument == long_name || argument == short_name) {
        if (i + 1 >= arguments.size()) return std::wstring(L"\x1f");  // missing
        return arguments[++i];
      }
      if (argument.size() > long_name.size() + 1 && argument.compare(0, long_name.size(), long_name) == 0 &&
          argument[long_name.size()] == L'=') {
        return argument.substr(long_name.size() + 1);
      }
      if (argument.size() > 2 && argument.compare(0, short_name.size(), short_name) == 0) {
        return argument.substr(short_name.size());  // -j2, -oDIR
      }
      return std::nullopt;
    };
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
    } else if (!options_done && argument == L"--json") {
      json = true;
    } else if (!options_done && (argument == L"-r" || argument == L"--recursive")) {
      collect.walk_folders = true;
    } else if (!options_done && (argument == L"-n" || argument == L"--no-clobber")) {
      no_clobber = true;
    } else if (!options_done && (argument == L"-q" || argument == L"-v")) {
      show_diagnostics = argument == L"-v";
    } else if (const auto value = options_done ? std::nullopt : value_of(L"--jobs", L"-j")) {
      const auto number = *value == L"\x1f" ? std::nullopt : jobs_number(*value);
      if (!number) return usage("-j/--jobs takes a number of recordings (0 for one per core)");
      jobs = *number;
    } else if (const auto folder = options_done ? std::nullopt : value_of(L"--output-dir", L"-o")) {
      if (*folder == L"\x1f" || folder->empty()) return usage("-o/--output-dir takes a folder");
      collect.output_directory = *folder;
    } else if (!options_done && argument.size() > 1 && argument[0] == L'-') {
      return usage("unknown option " + platform::utf8_from_wide(argument));
    } else {
      recordings.push_back(argument);
    }
  }
  if (recordings.empty()) return usage("no recording given");
  if (!collect.output_directory.empty()) {
    std::error_code error;
    const auto folder = platform::path_from_wide(collect.output_directory);
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
      return usage("-o/--output-dir: " + platform::utf8_from_wide(collect.output_directory) + " is not a folder");
    }
  }

  // The job and the reader print diagnostics; they go to standard error, so that standard
  // output holds only what the window would show. Both diagnostic streams are unbuffered from
  // here on, so their lines keep the order they were written in. On a terminal they are hidden
  // unless asked for: a person there reads the log.
  std::FILE* out = platform::divert_standard_output();
  if (out == nullptr) out = stdout;
  const bool live = !json && platform::is_terminal(out);
  std::FILE* errors = stderr;
  if (!show_diagnostics.value_or(!platform::is_terminal(stderr))) {
    if (std::FILE* kept = platform::silence_diagnostics()) errors = kept;
  }

  FileList list;
  bool skipped = false;
  const CollectResult collected = collect_recordings(list, recordings, collect);
  for (const SkippedInput& input : collected.skipped) {
    // The same file named twice is converted once: nothing of the user's is left out.
    if (input.why != SkippedInput::Why::listed_already) skipped = true;
    std::fprintf(errors, "reelwright-cli: %s: %s\n", platform::utf8_from_wide(input.path).c_str(),
                 skipped_reason(input.why));
    if (json && input.why != SkippedInput::Why::listed_already) {
      write_json(out, json_row(input.path, nullptr, std::wstring(job_texts::kNotConverted),
                               platform::wide_from_utf8(skipped_reason(input.why)), 0));
    }
  }

  JobState state;
  if (!state.tool_output_pipe) {
    print_line(out, job_texts::log_line(L"初始化信息管道信息失败."));
    return 1;
  }

  std::vector<std::wstring> paths;
  for (std::size_t row = 0; row < list.size(); ++row) paths.push_back(list.row(row).directory + list.row(row).name);
  const std::vector<std::wstring> labels = recording_labels(paths);

  QueuedJobHost host(list);
  bool progress_shown = false;
  const auto started = std::chrono::steady_clock::now();
  std::size_t done = 0;
  std::vector<std::size_t> running;  // rows that show progress, in the order they began
  std::map<std::size_t, RowOutcome> outcomes;
  const auto redraw = [&] {
    std::vector<RunningRow> shown;
    for (std::size_t row : running) shown.push_back({labels[row], list.row(row).status});
    std::wstring line = progress_line(done, list.size(), std::chrono::steady_clock::now() - started, shown);
    if (line.size() > kProgressWidth) line = line.substr(0, kProgressWidth - 3) + L"...";
    std::fprintf(out, "\r\x1b[K%s", platform::utf8_from_wide(line).c_str());
    std::fflush(out);
    progress_shown = true;
  };
  host.on_log_line = [&](const std::wstring& line) {
    if (json) {
      std::wstring text = line;
      while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
      write_json(out, "{\"type\":\"log\",\"line\":" + json_string(text) + "}");
      return;
    }
    if (progress_shown) std::fputs("\r\x1b[K", out);
    progress_shown = false;
    print_line(out, line);
    if (live) redraw();
  };
  host.on_row_outcome = [&](std::size_t row, const RowOutcome& outcome) { outcomes[row] = outcome; };
  host.on_row_finished = [&](std::size_t row) {
    ++done;
    std::erase(running, row);
    if (live) redraw();
  };
  if (live) {
    host.on_status_changed = [&](std::size_t row) {
      if (std::find(running.begin(), running.end(), row) == running.end()) running.push_back(row);
      redraw();
    };
  }

  ConversionJob job(host, state, find_tools(platform::executable_directory()));
  job.set_keep_h265(keep_h265);
  job.set_jobs(jobs);
  job.set_no_clobber(no_clobber);
  // An interrupt stops the job; the job's own end (its log lines, the rows) is still shown.
  platform::InterruptWatch interrupt([&] { job.cancel(std::chrono::milliseconds(0)); });
  job.start();
  host.run_until_job_ended();
  job.join();
  if (progress_shown) std::fputs("\r\x1b[K", out);

  bool all_converted = !skipped;
  for (std::size_t row = 0; row < list.size(); ++row) {
    const std::wstring& status = list.row(row).status;
    all_converted = all_converted && status == job_texts::kConverted;
    const auto outcome = outcomes.find(row);
    if (json) {
      if (outcome != outcomes.end()) {
        write_json(out, json_row(outcome->second.recording, &outcome->second.output, status, outcome->second.error,
                                 outcome->second.seconds));
      } else {
        // A row the job did not reach (interrupted) or found converted already.
        const std::wstring why = status == job_texts::kConverted ? L"" : L"not converted";
        write_json(out, json_row(paths[row], nullptr, status, why, 0));
      }
      continue;
    }
    const bool kept = outcome != outcomes.end() && outcome->second.error == L"exists";
    print_line(out, labels[row] + L"\t" + status + (kept ? L"\texists" : L""));
  }
  std::fflush(out);
  if (interrupt.interrupted()) return platform::kInterruptedExitCode;
  return all_converted ? 0 : 1;
}
