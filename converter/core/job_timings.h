#pragma once
// The job's clocks. Tests shorten them; the converter uses the defaults.
#include <chrono>

struct JobTimings {
  // A tool that has ended without saying so is noticed after this long without a complete
  // output line (output reader) or once the job is this old (exit watcher).
  std::chrono::milliseconds watchdog{10000};
  // The exit watcher's tick: activity dots and the end check.
  std::chrono::milliseconds tick{1000};
  // How often the exit watcher writes its "still converting" log line.
  std::chrono::milliseconds log_period{60000};
};
