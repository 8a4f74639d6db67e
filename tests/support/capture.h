#pragma once
// Runs code while collecting what it writes to standard output and standard error.
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace testsupport {

struct Captured {
  std::string out;
  std::string err;
};

template <typename F>
auto capture_output(F&& body, Captured& captured) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  struct Restore {
    Captured& captured;
    ~Restore() {
      captured.out = testing::internal::GetCapturedStdout();
      captured.err = testing::internal::GetCapturedStderr();
    }
  } restore{captured};
  return std::forward<F>(body)();
}

}  // namespace testsupport
