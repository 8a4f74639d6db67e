/*
 * Starts a program, waits for it, and returns its exit code; a program that cannot be started ends
 * the whole benchmark.
 */
#pragma once
// Running programs and timing them for the converter's benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/timing.h"
#include "platform/process.h"

namespace bench {

inline int run(const platform::Path& program, std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), program.wstring());
  const auto process = platform::Process::start(program, arguments, {});
  if (!process) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  process->wait();
  // A missing exit code becomes -1, so callers that test for zero count it as a failure.
  return process->exit_code().value_or(-1);
}

}  // namespace bench
