#include "converter/core/conversion_job.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "converter/core/is_rkv_h265.h"
#include "converter/core/job_texts.h"
#include "converter/core/output_names.h"
#include "converter/core/recording_names.h"
#include "converter/core/tool_exit_watcher.h"
#include "converter/core/tool_error_output.h"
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

// ffmpeg's own words: UTF-8 on Linux, the ANSI code page on Windows.
std::wstring wide_from_tool(const std::string& text) {
#ifdef _WIN32
  return platform::wide_from_ansi(text);
#else
  return platform::wide_from_utf8(text);
#endif
}

// What ffmpeg re-encodes H.265 into AVI with: MPEG-4 at this fixed quantiser stays close to the
// source (a mean PSNR above 40 dB against it), where ffmpeg's default rate control does not.
constexpr std::wstring_view kReencodeQuality = L"2";

// How long a stopped tool gets to clean up before it is ended for good.
constexpr std::chrono::milliseconds kStopGrace{5000};

// Whether a file is still the one that was there before a tool ran.
struct OutputSnapshot {
  bool existed = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};

  static OutputSnapshot of(const platform::Path& path) {
    OutputSnapshot snapshot;
    std::error_code error;
    snapshot.existed = std::filesystem::is_regular_file(path, error);
    if (snapshot.existed) {
      snapshot.size = std::filesystem::file_size(path, error);
      snapshot.modified = std::filesystem::last_write_time(path, error);
    }
    return snapshot;
  }
  bool changed(const platform::Path& path) const {
    const OutputSnapshot now = of(path);
    if (!now.existed) return false;
    return !existed || now.size != size || now.modified != modified;
  }
};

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
      if (state_.cancel_request.load()) break;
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
  {
    std::lock_guard lock(end_mutex_);
    ended_ = true;
  }
  end_signal_.notify_all();
  host_.post_job_ended();
}

void ConversionJob::refuse_row(const JobRow& row, const std::wstring& why) {
  host_.post_log_line(job_texts::error(L"[" + row.name + L"] " + why));
  host_.post_log_line(job_texts::file_ended(row.name));
  host_.post_row_status(row.index, std::wstring(job_texts::kNotConverted));
}

std::shared_ptr<platform::Process> ConversionJob::start_tool(const platform::Path& program,
                                                          const std::vector<std::wstring>& arguments,
                                                          const platform::StandardStreams& streams,
                                                          std::uint64_t run_id, const std::wstring& name,
                                                          std::string& why) {
  // The reader logs the tool's lines under the run lock, so starting the tool and logging its start
  // under that lock keeps the start line ahead of anything the tool prints, however fast it is.
  // A cancel takes the same lock: either it finds the process to stop, or no process starts.
  return state_.with_run([&](ToolRun& run) -> std::shared_ptr<platform::Process> {
    if (state_.cancel_request.load()) {
      state_.end_run_locked(run, run_id);
      why = "cancelled";
      return nullptr;
    }
    auto started = platform::Process::start(program, arguments, streams, &why);
    if (!started) {
      state_.end_run_locked(run, run_id);
    } else {
      host_.post_log_line(job_texts::file_started(name));
      if (run.id == run_id) run.process = started;
    }
    return started;
  });
}

void ConversionJob::convert_row(const JobRow& row, OutputNames& outputs) {
  const std::wstring& name = row.name;
  const std::wstring recording = row.directory + name;
  // Refused before anything is written.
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

  // The base name belongs to this recording alone: cleared first, so that a name without an
  // extension never shows under the previous recording's.
  state_.set_current_base_name({});
  const RecordingWalk walk = WalkRkv(recording, state_);
  const std::wstring& stream = walk.stream_path;
  const bool reencode = walk.h265 && !keep_h265_;

  platform::Path program;
  std::vector<std::wstring> arguments;
  platform::StandardStreams streams;
  ToolErrorOutput error_output;
  const wchar_t* tool_name = nullptr;
  std::vector<std::wstring> failures;
  const platform::Path avi_file = platform::path_from_wide(avi);
  const OutputSnapshot avi_before = OutputSnapshot::of(avi_file);
  std::vector<platform::Path> unfinished_before;
  if (reencode) {
    std::printf("%s H265 rkv.\n", shown(recording).c_str());
    program = tools_.ffmpeg;
    tool_name = L"ffmpeg";
    // The usual line with what a faithful copy needs: the recording's own frame rate (a raw
    // stream has none, and ffmpeg would take 25) and a quality close to the source's.
    arguments = {platform::wide_from_path(program), L"-r", wide(walk.rate.text()), L"-i", stream,
                 L"-q:v", std::wstring(kReencodeQuality), avi, L"-y"};
    streams.error = error_output.stream();
    std::printf("Run: %s\n", shown(platform::command_line_text(arguments)).c_str());
    if (stream.empty() || !walk.stream_complete) failures.push_back(L"无法写出 H.265 码流文件 " + stream);
  } else {
    if (!stream.empty()) {
      std::printf("Delete H265 tmp file %s\n", shown(stream).c_str());
      platform::delete_file(platform::path_from_wide(stream));
    }
    program = tools_.packer;
    tool_name = L"StreamPacker";
    arguments = {platform::wide_from_path(program), recording, avi};
    const platform::Pipe& pipe = *state_.tool_output_pipe;
    streams.input = platform::ChildStream::of(pipe.read_end());
    streams.output = platform::ChildStream::of(pipe.write_end());
    streams.error = platform::ChildStream::of(pipe.write_end());
    std::printf("Run H264: %s\n", shown(platform::command_line_text(arguments)).c_str());
    for (unsigned number = 0; number < kBesideNames; ++number) {
      const platform::Path unfinished = platform::path_from_wide(beside_name(avi, kUnfinishedSuffix, number));
      if (std::filesystem::exists(unfinished, ignored)) unfinished_before.push_back(unfinished);
    }
  }
  std::fflush(stdout);

  const std::uint64_t run_id = state_.begin_tool_run(row.index);
  std::string why;
  std::shared_ptr<platform::Process> process;
  if (failures.empty() && !walk.stopped) process = start_tool(program, arguments, streams, run_id, name, why);
  error_output.started();
  ToolRun outcome;
  if (!process && failures.empty() && !state_.cancel_request.load()) {
    failures.push_back(std::wstring(tool_name) + L" 无法启动: " + platform::wide_from_path(program) + L" (" +
                       wide(why) + L")");
  } else if (process) {
    if (reencode) {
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
    const std::optional<int> exit_code = process->exit_code();
    if (exit_code != 0 && !state_.cancel_request.load()) {
      std::wstring failure = std::wstring(tool_name) + L" 退出码 " + std::to_wstring(exit_code.value_or(-1));
      if (const std::string said = error_output.last_line(); !said.empty()) failure += L": " + wide_from_tool(said);
      failures.push_back(std::move(failure));
    }
    if (!reencode && !outcome.reported_done && !outcome.reported_error && !state_.cancel_request.load()) {
      failures.push_back(L"StreamPacker 未报告完成 (Progress:100)");
    }
  }
  const bool cancelled = state_.cancel_request.load();
  if (cancelled) failures.push_back(L"转码已中断");
  if (!stream.empty()) platform::delete_file(platform::path_from_wide(stream));
  if (process && failures.empty() && !outcome.reported_error && !file_exists(avi)) {
    failures.push_back(L"未生成 AVI 文件 " + avi);
  }
  const bool converted = failures.empty() && !outcome.reported_error;
  if (!converted && process) {
    if (reencode) {
      // ffmpeg writes straight into the AVI path: what a failed or stopped run left there is no
      // video. An AVI it never touched (it failed before opening its output) stays.
      if (avi_before.changed(avi_file)) platform::delete_file(avi_file);
    } else {
      // The packer removes its unfinished output itself; one ended for good cannot.
      for (unsigned number = 0; number < kBesideNames; ++number) {
        const platform::Path unfinished = platform::path_from_wide(beside_name(avi, kUnfinishedSuffix, number));
        if (std::find(unfinished_before.begin(), unfinished_before.end(), unfinished) == unfinished_before.end()) {
          platform::delete_file(unfinished);
        }
      }
    }
  }

  for (const auto& failure : failures) host_.post_log_line(job_texts::error(failure));
  host_.post_log_line(job_texts::file_ended(name));
  host_.post_row_status(row.index, std::wstring(converted ? job_texts::kConverted : job_texts::kNotConverted));
}

bool ConversionJob::cancel(std::chrono::milliseconds wait) {
  state_.cancel_request.store(true);
  const auto process = state_.with_run([](ToolRun& run) { return run.process; });
  if (process) {
    process->stop();
    // A tool that does not end when asked is ended for good.
    if (!process->wait_for(static_cast<int>(kStopGrace.count()))) process->terminate(1);
    process->wait();
    // The packer's wait also needs the completion its monitors would only see later.
    state_.completion_event.set();
  }
  return wait_for_end(wait);
}

bool ConversionJob::wait_for_end(std::chrono::milliseconds wait) {
  std::unique_lock lock(end_mutex_);
  return end_signal_.wait_for(lock, wait, [&] { return ended_; });
}
