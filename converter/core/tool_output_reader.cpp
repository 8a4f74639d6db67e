#include "converter/core/tool_output_reader.h"

#include <cstring>
#include <vector>

#include "converter/core/job_texts.h"
#include "converter/core/marker_line.h"
#include "platform/crash_dump.h"

namespace {
// How long one wait for output lasts before the stop request and the watchdog are looked at.
// Short, because the job's end waits for the reader to notice its stop request.
constexpr int kWakeMs = 1;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kPassLimit = 1024 * 1024;
}  // namespace

ToolOutputReader::ToolOutputReader(JobState& state, JobHost& host, JobTimings timings)
    : state_(state), host_(host), timings_(timings), last_activity_(std::chrono::steady_clock::now()) {
  line_.reserve(128);
}

ToolOutputReader::~ToolOutputReader() { join(); }

void ToolOutputReader::start() { thread_ = std::thread([this] { run(); }); }

void ToolOutputReader::join() {
  if (thread_.joinable()) thread_.join();
}

void ToolOutputReader::run() {
  const platform::CrashDumpStack crash_stack;
  if (!state_.tool_output_pipe) return;
  const platform::Pipe& pipe = *state_.tool_output_pipe;
  std::vector<char> buffer(kChunk);
  // The stop request is looked at before every wait and every chunk: a process left behind that
  // keeps the pipe full must not hold the job's end.
  while (!state_.stop_request.load()) {
    const auto available = pipe.wait_readable(kWakeMs);
    if (!available) return;
    if (*available > 0 && !drain(pipe, buffer)) return;
    watchdog();
  }
}

// Takes what the pipe holds, chunk by chunk, so a chatty tool never waits on a full pipe; one
// pass takes at most kPassLimit bytes, so the exit watcher gets its turn at the pipe as well.
// False when the pipe is broken.
bool ToolOutputReader::drain(const platform::Pipe& pipe, std::vector<char>& buffer) {
  return state_.with_output([&] {
    std::optional<std::size_t> available = pipe.peek();
    for (std::size_t taken = 0; available && *available > 0 && taken < kPassLimit;) {
      if (state_.stop_request.load()) return true;
      const std::size_t want = *available < buffer.size() ? *available : buffer.size();
      const std::ptrdiff_t n = pipe.read(buffer.data(), want);
      if (n <= 0) return false;
      take(buffer.data(), static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
      available = pipe.peek();
    }
    return available.has_value();
  });
}

void ToolOutputReader::take(const char* bytes, std::size_t size) {
  while (size > 0) {
    const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', size));
    const std::size_t piece = feed ? static_cast<std::size_t>(feed - bytes) + 1 : size;
    const std::size_t room = kLineLimit - line_.size();
    line_.append(bytes, piece < room ? piece : room);
    if (feed) {
      if (line_.back() != '\n') line_.push_back('\n');  // a cut line keeps its end
      handle_line();
      line_.clear();
      last_activity_ = std::chrono::steady_clock::now();
    }
    bytes += piece;
    size -= piece;
  }
}

void ToolOutputReader::handle_line() {
  const MarkerLine marker = parse_marker_line(line_);
  switch (marker.kind) {
    case MarkerLine::Kind::other:
      return;
    case MarkerLine::Kind::error:
      state_.with_run([&](ToolRun& run) {
        host_.post_log_line(job_texts::error(marker.message));
        if (run.id == 0) return;
        run.reported_error = true;
        run.error_message = marker.message;
        state_.end_run_locked(run, run.id);
      });
      return;
    case MarkerLine::Kind::progress:
      state_.with_run([&](ToolRun& run) {
        // Progress after the run has ended would overwrite the row's final status.
        if (run.id == 0) return;
        if (state_.shows_on_run_row_locked(run, marker.name)) {
          run.shows_percent = true;
          host_.post_row_progress(run.row, marker.value);
        }
        if (marker.value == kProgressDone) {
          run.reported_done = true;
          state_.end_run_locked(run, run.id);
        }
      });
      return;
  }
}

// A tool that ended without its last marker would otherwise be waited for without end; output
// it wrote before it ended is handled first (the next pass of the loop).
void ToolOutputReader::watchdog() {
  if (std::chrono::steady_clock::now() - last_activity_ > timings_.watchdog) state_.end_run_of_ended_tool();
}
