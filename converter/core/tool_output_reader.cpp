#include "converter/core/tool_output_reader.h"

#include <cstring>
#include <vector>

#include "converter/core/job_texts.h"
#include "converter/core/marker_line.h"

namespace {
// How long one wait for output lasts before the stop request and the watchdog are looked at.
// Short, because the job's end waits for the reader to notice its stop request.
constexpr int kWakeMs = 1;
constexpr std::size_t kChunk = 64 * 1024;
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
  if (!state_.tool_output_pipe) return;
  const platform::Pipe& pipe = *state_.tool_output_pipe;
  std::vector<char> buffer(kChunk);
  for (;;) {
    auto available = pipe.wait_readable(kWakeMs);
    if (!available) return;
    if (*available > 0) {
      // Everything the pipe holds now, so a chatty tool never waits on a full pipe.
      std::lock_guard lock(state_.output_mutex);
      while (available && *available > 0) {
        const std::size_t want = *available < buffer.size() ? *available : buffer.size();
        const std::ptrdiff_t n = pipe.read(buffer.data(), want);
        if (n <= 0) return;
        take(buffer.data(), static_cast<std::size_t>(n));
        available = pipe.peek();
      }
      if (!available) return;
    } else if (state_.stop_request.load()) {
      return;
    }
    watchdog();
  }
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
        state_.end_run_locked(run, run.id);
      });
      return;
    case MarkerLine::Kind::progress:
      state_.with_run([&](ToolRun& run) {
        // Progress after the run has ended would overwrite the row's final status.
        if (run.id == 0) return;
        host_.post_file_progress(marker.name, marker.value);
        if (marker.value == L"100") {
          run.reported_done = true;
          state_.end_run_locked(run, run.id);
        }
      });
      return;
  }
}

// A tool that ended without its last marker would otherwise be waited for without end.
void ToolOutputReader::watchdog() {
  if (std::chrono::steady_clock::now() - last_activity_ <= timings_.watchdog) return;
  const auto [id, process] = state_.with_run([](ToolRun& run) { return std::pair(run.id, run.process); });
  if (id == 0 || !process || !process->exit_code()) return;
  // Output the tool wrote before it ended is handled first (the next pass of the loop).
  const auto waiting = state_.tool_output_pipe->peek();
  if (waiting && *waiting > 0) return;
  const std::uint64_t run_id = id;  // a plain copy: clang 14 cannot capture a structured binding
  state_.with_run([&](ToolRun& run) { state_.end_run_locked(run, run_id); });
}
