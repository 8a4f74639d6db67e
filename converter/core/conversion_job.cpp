#include "converter/core/conversion_job.h"

#include <algorithm>
#include <atomic>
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
#include "converter/core/tool_progress.h"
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

unsigned lanes_for_jobs(unsigned jobs) {
  if (jobs == 0) jobs = std::thread::hardware_concurrency();
  return jobs == 0 ? 1 : jobs;
}

// The front-end as one lane sees it: the lane's log lines carry the recording it is on, so that
// lines of rows converted at the same time can be told apart. Without a tag lines pass as they are.
class ConversionJob::TaggingHost : public JobHost {
 public:
  explicit TaggingHost(JobHost& host) : host_(host) {}
  void set_tag(std::wstring tag) {
    std::lock_guard lock(mutex_);
    tag_ = std::move(tag);
  }

  void post_log_line(std::wstring text) override {
    std::wstring tag;
    {
      std::lock_guard lock(mutex_);
      tag = tag_;
    }
    host_.post_log_line(tag.empty() ? std::move(text) : job_texts::tagged(text, tag));
  }
  void post_file_progress(std::wstring name, std::wstring status) override {
    host_.post_file_progress(std::move(name), std::move(status));
  }
  void post_row_status(std::size_t row, std::wstring status) override {
    host_.post_row_status(row, std::move(status));
  }
  void post_row_progress(std::size_t row, std::wstring status) override {
    host_.post_row_progress(row, std::move(status));
  }
  void post_row_outcome(std::size_t row, RowOutcome outcome) override {
    host_.post_row_outcome(row, std::move(outcome));
  }
  void post_job_ended() override { host_.post_job_ended(); }
  std::size_t row_count() override { return host_.row_count(); }
  std::wstring row_text(std::size_t row, int column) override { return host_.row_text(row, column); }
  std::wstring row_directory(std::size_t row) override { return host_.row_directory(row); }
  std::wstring row_output_directory(std::size_t row) override { return host_.row_output_directory(row); }
  void enable_buttons(bool enabled) override { host_.enable_buttons(enabled); }

 private:
  JobHost& host_;
  std::mutex mutex_;
  std::wstring tag_;
};

// One more recording converted at a time: a state of its own (pipe, run, completion) with its own
// monitors, for as long as the job's lanes run.
class ConversionJob::Lane {
 public:
  Lane(std::unique_ptr<JobState> state, JobHost& host, JobTimings timings)
      : state_(std::move(state)), host_(host), reader_(*state_, host_, timings), watcher_(*state_, host_, timings) {
    reader_.start();
    watcher_.start();
  }
  ~Lane() {
    state_->stop_request.store(true);
    watcher_.wake();
    reader_.join();
    watcher_.join();
  }
  JobState& state() { return *state_; }
  TaggingHost& host() { return host_; }

 private:
  std::unique_ptr<JobState> state_;
  TaggingHost host_;
  ToolOutputReader reader_;
  ToolExitWatcher watcher_;
};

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
  // The first lane is the job's own state with its monitors; with one lane its lines go out as
  // they are.
  TaggingHost first_host(host_);
  ToolOutputReader reader(state_, first_host, timings_);
  ToolExitWatcher watcher(state_, first_host, timings_);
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
    for (std::size_t row = 0; row < count; ++row) {
      JobRow job_row;
      job_row.index = row;
      job_row.name = host_.row_text(row, 0);
      job_row.directory = host_.row_directory(row);
      job_row.output_directory = host_.row_output_directory(row);
      job_row.status = host_.row_text(row, 1);
      rows.push_back(std::move(job_row));
    }
    plan_rows(rows);
    std::vector<std::wstring> names;
    for (const JobRow& row : rows) names.push_back(row.name);
    state_.set_job_rows(names);
    std::vector<JobRow> to_convert;
    for (JobRow& row : rows) {
      if (row.status != job_texts::kConverted) to_convert.push_back(std::move(row));
    }
    const unsigned lanes = lanes_for_jobs(jobs_);
    if (lanes <= 1 || to_convert.size() <= 1) {
      for (const JobRow& row : to_convert) {
        if (state_.cancel_request.load()) break;
        convert_row(row, state_, first_host);
      }
    } else {
      run_lanes(to_convert, static_cast<unsigned>(std::min<std::size_t>(lanes, to_convert.size())), first_host);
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

// Which AVI each row writes is settled for the whole list before any row starts, in the list's
// order, so that it does not depend on which row happens to finish first.
void ConversionJob::plan_rows(std::vector<JobRow>& rows) {
  std::vector<std::wstring> recordings;
  for (const JobRow& row : rows) recordings.push_back(row.directory + row.name);
  const std::vector<std::wstring> labels = recording_labels(recordings);
  OutputNames outputs(recordings);
  std::error_code ignored;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    JobRow& row = rows[i];
    row.label = labels[i];
    if (row.status == job_texts::kConverted) continue;
    const std::wstring& recording = recordings[i];
    const std::wstring& target = row.output_directory.empty() ? row.directory : row.output_directory;
    if (std::filesystem::is_directory(platform::path_from_wide(recording), ignored)) {
      row.refusal = L"是文件夹, 不是录像文件, 不转码.";
    } else if (const auto hit = outputs.listed_file_hit(target, row.name)) {
      row.refusal = L"转码会删除或覆盖列表中的录像文件 " + *hit + L", 不转码.";
    } else {
      row.avi = outputs.claim_avi(target, row.name);
      if (no_clobber_ && std::filesystem::exists(platform::path_from_wide(row.avi), ignored)) {
        row.refusal = L"输出文件已存在, 不覆盖: " + row.avi;
        row.kept_existing = true;
      }
    }
  }
}

void ConversionJob::run_lanes(std::vector<JobRow>& rows, unsigned lanes, TaggingHost& first_host) {
  std::vector<std::unique_ptr<Lane>> extra;
  {
    std::lock_guard lock(lanes_mutex_);
    for (unsigned i = 1; i < lanes; ++i) {
      auto state = std::make_unique<JobState>();
      // A lane without a pipe could not hear its packer; the others do its share.
      if (!state->tool_output_pipe) continue;
      state->cancel_request.store(state_.cancel_request.load());
      extra.push_back(std::make_unique<Lane>(std::move(state), host_, timings_));
      lane_states_.push_back(&extra.back()->state());
    }
  }
  // Every lane's monitors tell rows apart by the row numbers of the whole list.
  std::vector<std::wstring> all_names(rows.empty() ? 0 : rows.back().index + 1);
  for (const JobRow& row : rows) all_names[row.index] = row.name;
  for (auto& lane : extra) lane->state().set_job_rows(all_names);

  std::atomic<std::size_t> next{0};
  const auto work = [&](JobState& state, TaggingHost& host) {
    for (std::size_t i; !state.cancel_request.load() && (i = next.fetch_add(1)) < rows.size();) {
      host.set_tag(rows[i].label);
      convert_row(rows[i], state, host);
    }
  };
  std::vector<std::thread> threads;
  for (auto& lane : extra) {
    threads.emplace_back([&, lane = lane.get()] {
      const platform::CrashDumpStack crash_stack;
      work(lane->state(), lane->host());
    });
  }
  work(state_, first_host);
  for (auto& thread : threads) thread.join();

  std::lock_guard lock(lanes_mutex_);
  lane_states_.clear();
  extra.clear();
}

std::shared_ptr<platform::Process> ConversionJob::start_tool(JobState& state, JobHost& host,
                                                          const platform::Path& program,
                                                          const std::vector<std::wstring>& arguments,
                                                          const platform::StandardStreams& streams,
                                                          std::uint64_t run_id, const std::wstring& name,
                                                          std::string& why) {
  // The reader logs the tool's lines under the run lock, so starting the tool and logging its start
  // under that lock keeps the start line ahead of anything the tool prints, however fast it is.
  // A cancel takes the same lock: either it finds the process to stop, or no process starts.
  return state.with_run([&](ToolRun& run) -> std::shared_ptr<platform::Process> {
    if (state.cancel_request.load()) {
      state.end_run_locked(run, run_id);
      why = "cancelled";
      return nullptr;
    }
    auto started = platform::Process::start(program, arguments, streams, &why);
    if (!started) {
      state.end_run_locked(run, run_id);
    } else {
      host.post_log_line(job_texts::file_started(name));
      if (run.id == run_id) run.process = started;
    }
    return started;
  });
}

void ConversionJob::finish_row(const JobRow& row, JobHost& host, const std::vector<std::wstring>& failures,
                               bool converted, std::chrono::steady_clock::time_point started,
                               const std::wstring& tool_error) {
  for (const auto& failure : failures) host.post_log_line(job_texts::error(failure));
  host.post_log_line(job_texts::file_ended(row.name));
  RowOutcome outcome;
  outcome.recording = row.directory + row.name;
  outcome.output = row.avi;
  outcome.status = converted ? job_texts::kConverted : job_texts::kNotConverted;
  if (row.kept_existing) {
    outcome.error = L"exists";
  } else if (!converted) {
    outcome.error = failures.empty() ? tool_error : failures.front();
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  host.post_row_outcome(row.index, outcome);
  host.post_row_status(row.index, std::move(outcome.status));
}

void ConversionJob::convert_row(const JobRow& row, JobState& state, JobHost& host) {
  const auto row_started = std::chrono::steady_clock::now();
  const std::wstring& name = row.name;
  const std::wstring recording = row.directory + name;
  // Refused before anything is written.
  std::error_code ignored;
  if (!row.refusal.empty()) {
    finish_row(row, host, {L"[" + row.name + L"] " + row.refusal}, false, row_started);
    return;
  }
  const std::wstring& avi = row.avi;
  const std::wstring& target = row.output_directory.empty() ? row.directory : row.output_directory;
  if (const std::wstring usual = avi_path(target, name); avi != usual) {
    host.post_log_line(job_texts::log_line(L"转码任务[" + name + L"]输出文件: " + avi + L" (" + usual +
                                           L" 已由本次转码写入)"));
  }
  if (!row.output_directory.empty()) {
    std::error_code made;
    std::filesystem::create_directories(platform::path_from_wide(row.output_directory), made);
    if (made) {
      finish_row(row, host, {L"[" + row.name + L"] 无法创建输出文件夹 " + row.output_directory}, false, row_started);
      return;
    }
  }

  // The base name belongs to this recording alone: cleared first, so that a name without an
  // extension never shows under the previous recording's. A recording whose AVI goes to an
  // output folder gets its stream file there too: its own folder may be read-only.
  state.set_current_base_name({});
  const RecordingWalk walk =
      WalkRkv(recording, state, row.output_directory.empty() ? std::wstring() : row.output_directory + name);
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
    const platform::Pipe& pipe = *state.tool_output_pipe;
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

  const std::uint64_t run_id = state.begin_tool_run(row.index);
  std::string why;
  std::shared_ptr<platform::Process> process;
  if (failures.empty() && !walk.stopped) process = start_tool(state, host, program, arguments, streams, run_id, name, why);
  if (reencode && process) {
    // ffmpeg's statistics say how much of the video it has written: the row shows it as a
    // percentage of the recording's length.
    error_output.started([&state, &host, run_id, total = walk.seconds, shown = -1](std::string_view line) mutable {
      const auto at = ffmpeg_time_seconds(line);
      if (!at) return;
      const int percent = running_percent(*at, total);
      if (percent == shown) return;
      shown = percent;
      state.with_run([&](ToolRun& run) {
        if (run.id != run_id) return;
        run.shows_percent = true;
        host.post_row_progress(run.row, std::to_wstring(percent));
      });
    });
  } else {
    error_output.started();
  }
  ToolRun outcome;
  if (!process && failures.empty() && !state.cancel_request.load()) {
    failures.push_back(std::wstring(tool_name) + L" 无法启动: " + platform::wide_from_path(program) + L" (" +
                       wide(why) + L")");
  } else if (process) {
    if (reencode) {
      // ffmpeg's output is not read, so its end is all there is to wait for.
      process->wait();
    } else {
      platform::wait_for_process_and_event(*process, state.completion_event);
    }
    outcome = state.with_run([&](ToolRun& run) {
      ToolRun seen = run;
      run.id = 0;
      run.process.reset();
      return seen;
    });
    const std::optional<int> exit_code = process->exit_code();
    if (exit_code != 0 && !state.cancel_request.load()) {
      std::wstring failure = std::wstring(tool_name) + L" 退出码 " + std::to_wstring(exit_code.value_or(-1));
      if (const std::string said = error_output.last_line(); !said.empty()) failure += L": " + wide_from_tool(said);
      failures.push_back(std::move(failure));
    }
    if (!reencode && !outcome.reported_done && !outcome.reported_error && !state.cancel_request.load()) {
      failures.push_back(L"StreamPacker 未报告完成 (Progress:100)");
    }
  }
  const bool cancelled = state.cancel_request.load();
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

  // The tool's own words were logged as they came; the row's error repeats them.
  std::wstring said = outcome.reported_error ? outcome.error_message : std::wstring();
  while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r')) said.pop_back();
  if (outcome.reported_error && said.empty()) said = L"StreamPacker 报告错误";
  finish_row(row, host, failures, converted, row_started, said);
}

void ConversionJob::stop_tool_of(JobState& state) {
  state.cancel_request.store(true);
  const auto process = state.with_run([](ToolRun& run) { return run.process; });
  if (process) process->stop();
}

bool ConversionJob::cancel(std::chrono::milliseconds wait) {
  {
    // The lanes' states stay while the lock is held: the job removes them under it.
    std::lock_guard lock(lanes_mutex_);
    std::vector<JobState*> states{&state_};
    states.insert(states.end(), lane_states_.begin(), lane_states_.end());
    // Every tool is asked to stop first, so their grace periods run side by side.
    for (JobState* state : states) stop_tool_of(*state);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    for (JobState* state : states) {
      const auto process = state->with_run([](ToolRun& run) { return run.process; });
      if (!process) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A tool that does not end when asked is ended for good.
      if (!process->wait_for(static_cast<int>(std::max<long long>(left.count(), 0)))) process->terminate(1);
      process->wait();
      // The packer's wait also needs the completion its monitors would only see later.
      state->completion_event.set();
    }
  }
  return wait_for_end(wait);
}

bool ConversionJob::wait_for_end(std::chrono::milliseconds wait) {
  std::unique_lock lock(end_mutex_);
  return end_signal_.wait_for(lock, wait, [&] { return ended_; });
}
