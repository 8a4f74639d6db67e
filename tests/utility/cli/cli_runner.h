#pragma once
// Runs the built utility-cli to its end and collects its standard output and error apart.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "tests/support/tool_folder.h"

namespace clitest {

struct run_t {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string drain(const platform::Pipe& pipe) {
  std::string text;
  char buffer[65536];
  for (std::ptrdiff_t n; (n = pipe.read(buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

inline run_t run_cli(const std::vector<std::string>& arguments) {
  const auto program = testsupport::built_program("utility-cli");
  std::vector<std::wstring> wide{program.wstring()};
  for (const auto& a : arguments) wide.push_back(platform::wide_from_utf8(a));
  run_t result;
  auto out = platform::Pipe::create();
  auto err = platform::Pipe::create();
  if (!out || !err) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  platform::StandardStreams streams;
  streams.output = platform::ChildStream::of(out->write_end());
  streams.error = platform::ChildStream::of(err->write_end());
  auto process = platform::Process::start(program, wide, streams);
  if (!process) {
    ADD_FAILURE() << "cannot start " << program.string();
    return result;
  }
  out->close_write_end();
  err->close_write_end();
  // Both pipes drained at once, so neither can fill up and stop the program.
  std::thread errors([&] { result.err = drain(*err); });
  result.out = drain(*out);
  errors.join();
  process->wait();
  result.exit_code = process->exit_code().value_or(-1);
  return result;
}

}  // namespace clitest
