#pragma once
// Running a program from a benchmark and waiting for its exit code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace bench {

// The program's exit code; a program that cannot be started ends the benchmark. Its standard
// streams are the null device unless `streams` names others.
inline int run(const platform::Path& program, std::vector<std::wstring> arguments,
               const platform::StandardStreams& streams = {}) {
  arguments.insert(arguments.begin(), program.wstring());
  const auto process = platform::Process::start(program, arguments, streams);
  if (!process) {
    std::fprintf(stderr, "cannot start %s\n", program.string().c_str());
    std::exit(1);
  }
  process->wait();
  return process->exit_code().value_or(-1);
}

}  // namespace bench
