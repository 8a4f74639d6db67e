// The output reader draining 10 MB of tool output (lines of 100 bytes, then the progress line
// that ends the run) against cat of the same bytes through a pipe into a plain read loop.
// Both run alternately; medians are compared. Goal: the reader takes no more than 3x.
//
//   bench_output_reader [FOLDER] [ROUNDS]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "converter/core/job_state.h"
#include "converter/core/tool_output_reader.h"
#include "platform/wait.h"

namespace {

// A front-end that only counts what it is sent.
class CountingHost : public JobHost {
 public:
  void post_log_line(std::wstring) override { ++posted; }
  void post_file_progress(std::wstring, std::wstring) override { ++posted; }
  void post_row_status(std::size_t, std::wstring) override {}
  void post_job_ended() override {}
  std::size_t row_count() override { return 0; }
  std::wstring row_text(std::size_t, int) override { return {}; }
  std::wstring row_directory(std::size_t) override { return {}; }
  void enable_buttons(bool) override {}
  std::size_t posted = 0;
};

const platform::Path kCat = "/bin/cat";

void cat_through_pipe(const std::filesystem::path& file) {
  auto pipe = platform::Pipe::create();
  platform::StandardStreams streams;
  streams.output = platform::ChildStream::of(pipe->write_end());
  auto process = platform::Process::start(kCat, {L"cat", file.wstring()}, streams);
  pipe->close_write_end();
  static char buffer[65536];
  while (pipe->read(buffer, sizeof buffer) > 0) {
  }
  process->wait();
}

// From the tool's start until the reader has handled its last line (the one that ends the run).
double reader_draining(const std::filesystem::path& file) {
  JobState state;
  CountingHost host;
  ToolOutputReader reader(state, host, JobTimings{});
  reader.start();
  state.set_job_rows({L"cam1.rkv"});
  state.begin_tool_run(0);
  const platform::Pipe& pipe = *state.tool_output_pipe;
  platform::StandardStreams streams;
  streams.output = platform::ChildStream::of(pipe.write_end());
  const double drained = bench::seconds([&] {
    auto process = platform::Process::start(kCat, {L"cat", file.wstring()}, streams);
    platform::wait_for_process_and_event(*process, state.completion_event);
  });
  state.stop_request = true;
  reader.join();
  if (host.posted != 1) std::fprintf(stderr, "the progress line was not seen\n");
  return drained;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "rw-bench-reader";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  constexpr double kGoal = 3.0;
  std::filesystem::create_directories(folder);
  const auto file = folder / "output.txt";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string line = "frame written: " + std::string(83, 'x') + "\r\n";
    for (std::size_t written = 0; written < 10'000'000; written += line.size()) out << line;
    out << "@@[cv]+cam1>##<Progress:100\r\n";
  }

  std::vector<double> anchor, reader;
  for (int round = 0; round < rounds; ++round) {
    anchor.push_back(bench::seconds([&] { cat_through_pipe(file); }));
    reader.push_back(reader_draining(file));
  }
  const double a = bench::median(anchor);
  const double r = bench::median(reader);
  std::printf("tool output: %.1f MB\n", static_cast<double>(std::filesystem::file_size(file)) / 1e6);
  std::printf("cat through a pipe:  %.4f s (median of %d)\n", a, rounds);
  std::printf("output reader:       %.4f s (median of %d)\n", r, rounds);
  std::printf("ratio: %.2fx (goal: at most %.1fx) %s\n", r / a, kGoal, r / a <= kGoal ? "ok" : "MISSED");
  return 0;
}
