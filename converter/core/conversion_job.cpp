#include "converter/core/conversion_job.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "converter/core/is_rkv_h265.h"
#include "converter/core/job_texts.h"
#include "converter/core/output_names.h"
#include "converter/core/recording_names.h"
#include "converter/core/tool_exit_watcher.h"
#include "converter/core/tool_output_reader.h"
#include "platform/crash_dump.h"
#include "platform/text.h"
#include "platform/wait.h"

namespace {

std::string shown(const std::wstring& text) { return platform::display_text(platform::path_from_wide(text)); }

bool file_exists(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::path_from_wide(path), error);
}

std::wstring wide(const std::string& text) { return platform::wide_from_utf8(text); }

}  // namespace

ConversionJob::ConversionJob(JobHost& host, JobState& state, ToolPaths tools, JobTimings timings)
    : host_(host), state_(state), tools_(std::move(tools)), timings_(timings) {}

ConversionJob::~ConversionJob() { join(); }

void ConversionJob::start() { worker_ = std::thread([this] { run(); }); }

void ConversionJob::join() {
  if (worker_.joinable()) worker_.join();
}

void ConversionJob::run() {
  const platform::CrashDumpStack crash_stack;
  state_.stop_request.store(false);
  ToolOutputReader reader(state_, host_, timings_);
  ToolExitWatcher watcher(state_, host_, timings_);
  reader.start();
  watcher.start();

  std::printf("StreamPacker: %s\n", platform::display_text(tools_.packer).c_str());
  std::printf("FFMpeg: %s\n", platform::display_text(tools_.ffmpeg).c_str());
  std::fflush(stdout);
  host_.enable_buttons(false);
  host_.post_log_line(job_texts::job_started());

  if (!state_.tool_output_pipe) {
    // Without the pipe no tool's output could be read: convert nothing rather than guess.
    host_.post_log_line(job_texts::error(L"信息管道不可用, 无法转码."));
  } else {
    // Rows added from here on belong to the next job; the buttons stay disabled meanwhile, so
    // the rows cannot change under it.
    const std::size_t count = host_.row_count();
    std::vector<JobRow> rows;
    std::vector<std::wstring> names, recordings;
    for (std::size_t row = 0; row < count; ++row) {
      rows.push_back({row, host_.row_text(row, 0), host_.row_directory(row), host_.row_text(row, 1)});
      names.push_back(rows.back().name);
      recordings.push_back(rows.back().directory + rows.back().name);
    }
    state_.set_job_rows(std::move(names));
    OutputNames outputs(std::move(recordings));
    for (const JobRow& row : rows) {
      if (row.status == job_texts::kConverted) continue;
      convert_row(row, outputs);
    }
  }

  host_.post_log_line(job_texts::job_ended());
  host_.enable_buttons(true);

  // Both monitors honour the request within a tick or a chunk of output, so these joins end.
  state_.stop_request.store(true);
  watcher.wake();
  reader.join();
  watcher.join();
  host_.post_job_ended();
}

void ConversionJob::refuse_row(const JobRow& row, const std::wstring& why) {
  host_.post_log_line(job_texts::error(L"[" + row.name + L"] " + why));
  host_.post_log_line(job_texts::file_ended(row.name));
  host_.post_row_status(row.index, std::wstring(job_texts::kNotConverted));
}

void ConversionJob::convert_row(const JobRow& row, OutputNames& outputs) {
  const std::wstring& name = row.name;
  const std::wstring recording = row.directory + name;
  // Refused before anything is deleted or written.
  std::error_code ignored;
  if (std::filesystem::is_directory(platform::path_from_wide(recording), ignored)) {
    refuse_row(row, L"是文件夹, 不是录像文件, 不转码.");
    return;
  }
  if (const auto hit = outputs.listed_file_hit(row.directory, name)) {
    refuse_row(row, L"转码会删除或覆盖列表中的录像文件 " + *hit + L", 不转码.");
    return;
  }
  const std::wstring avi = outputs.claim_avi(row.directory, name);
  if (const std::wstring usual = avi_path(row.directory, name); avi != usual) {
    host_.post_log_line(job_texts::log_line(L"转码任务[" + name + L"]输出文件: " + avi + L" (" + usual +
                                            L" 已由本次转码写入)"));
  }
  const std::wstring stream = stream_file_path(recording);

  // The base name belongs to this recording alone: cleared first, so that a name without an
  // extension never shows under the previous recording's.
  state_.set_current_base_name({});
  const bool h265 = IsRkvH265(recording, state_);
  const platform::Path stream_path = platform::path_from_wide(stream);
  // An AVI left by an earlier job must not pass for this run's result.
  platform::delete_file(platform::path_from_wide(avi));

  platform::Path program;
  std::vector<std::wstring> arguments;
  platform::StandardStreams streams;
  const wchar_t* tool_name = nullptr;
  if (h265) {
    std::printf("%s H265 rkv.\n", shown(recording).c_str());
    program = tools_.ffmpeg;
    tool_name = L"ffmpeg";
    arguments = {platform::wide_from_path(program), L"-i", stream, avi, L"-y"};
    std::printf("Run: %s\n", shown(platform::command_line_text(arguments)).c_str());
  } else {
    std::printf("Delete H265 tmp file %s\n", shown(stream).c_str());
    platform::delete_file(stream_path);
    program = tools_.packer;
    tool_name = L"StreamPacker";
    arguments = {platform::wide_from_path(program), recording, avi};
    const platform::Pipe& pipe = *state_.tool_output_pipe;
    streams.input = platform::ChildStream::of(pipe.read_end());
    streams.output = platform::ChildStream::of(pipe.write_end());
    streams.error = platform::ChildStream::of(pipe.write_end());
    std::printf("Run H264: %s\n", shown(platform::command_line_text(arguments)).c_str());
  }
  std::fflush(stdout);

  std::vector<std::wstring> failures;
  const std::uint64_t run_id = state_.begin_tool_run(row.index);
  std::string why;
  // The reader logs the tool's lines under the run lock, so starting the tool and logging its start
  // under that lock keeps the start line ahead of anything the tool prints, however fast it is.
  const auto process = state_.with_run([&](ToolRun& run) {
    auto started = platform::Process::start(program, arguments, streams, &why);
    if (!started) {
      state_.end_run_locked(run, run_id);
    } else {
      host_.post_log_line(job_texts::file_started(name));
      if (run.id == run_id) run.process = started;
    }
    return started;
  });
  ToolRun outcome;
  std::optional<int> exit_code;
  if (!process) {
    failures.push_back(std::wstring(tool_name) + L" 无法启动: " + platform::wide_from_path(program) + L" (" +
                       wide(why) + L")");
  } else {
    if (h265) {
      // ffmpeg's output is not read, so its end is all there is to wait for.
      process->wait();
    } else {
      platform::wait_for_process_and_event(*process, state_.completion_event);
    }
    outcome = state_.with_run([&](ToolRun& run) {
      ToolRun seen = run;
      run.id = 0;
      run.process.reset();
      return seen;
    });
    exit_code = process->exit_code();
    if (exit_code != 0) {
      failures.push_back(std::wstring(tool_name) + L" 退出码 " + std::to_wstring(exit_code.value_or(-1)));
    }
    if (!h265 && !outcome.reported_done && !outcome.reported_error) {
      failures.push_back(L"StreamPacker 未报告完成 (Progress:100)");
    }
  }
  if (h265) platform::delete_file(stream_path);
  if (process && failures.empty() && !outcome.reported_error && !file_exists(avi)) {
    failures.push_back(L"未生成 AVI 文件 " + avi);
  }

  for (const auto& failure : failures) host_.post_log_line(job_texts::error(failure));
  host_.post_log_line(job_texts::file_ended(name));
  const bool converted = failures.empty() && !outcome.reported_error;
  host_.post_row_status(row.index, std::wstring(converted ? job_texts::kConverted : job_texts::kNotConverted));
}
