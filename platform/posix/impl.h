#pragma once
// What the POSIX side keeps behind the platform layer's process and event objects.
#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/event.h"
#include "platform/process.h"

namespace platform {

// The child is reaped exactly once, by a thread that first waits for its end without reaping
// it; only then, under the lock, is it reaped and `reaped` set. Until then the pid still names
// our child (as a zombie at worst), so terminate() can never hit a process that reused it.
struct ProcessState {
  pid_t pid = -1;
  std::mutex mutex;
  std::condition_variable ended;
  bool reaped = false;
  int exit_code = 0;
};

struct Process::Impl {
  std::shared_ptr<ProcessState> state;
};

struct AutoResetEvent::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

}  // namespace platform
