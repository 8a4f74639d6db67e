/*
 * Starts a program with its standard output, and on request its standard error, sent into one
 * pipe, reads the pipe to its end, then waits for the exit code. A failure to make the pipe or
 * start the program is reported as a test failure, and the result keeps exit code -1 and empty
 * output. lines_of splits the collected text into lines.
 */
#pragma once
// Runs a program to its end and collects its standard output (with its standard error mixed in,
// in the order written, when asked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

struct ProgramResult {
  int exit_code = -1;
  std::string out;
};

inline ProgramResult run_program(const platform::Path& program, std::vector<std::wstring> arguments,
                                 bool with_error_output = false) {
  // The program's own path goes first, as its argv[0].
  arguments.insert(arguments.begin(), program.wstring());
  ProgramResult result;
  auto pipe = platform::Pipe::create();
  if (!pipe) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  platform::StandardStreams streams;
  streams.output = platform::ChildStream::of(pipe->write_end());
  streams.error = with_error_output ? platform::ChildStream::of(pipe->write_end()) : platform::ChildStream::inherit();
  std::string why;
  auto process = platform::Process::start(program, arguments, streams, &why);
  if (!process) {
    ADD_FAILURE() << "cannot start " << program.string() << ": " << why;
    return result;
  }
  // The parent closes its write end so that read returns end of file once the child exits;
  // otherwise the loop would block forever.
  pipe->close_write_end();
  char buffer[65536];
  // The pipe is read to its end before wait, so a child that fills the pipe is never stuck.
  for (std::ptrdiff_t n; (n = pipe->read(buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  process->wait();
  result.exit_code = process->exit_code().value_or(-1);
  return result;
}

// Splits on '\n' and drops one trailing '\r'. A final newline adds no empty line: "a\nb\n" gives
// {"a","b"}, while "a\n\nb" gives {"a","","b"}.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport
