#pragma once
// The user's request to stop a console program: Ctrl-C, SIGINT or SIGTERM on POSIX; Ctrl-C,
// Ctrl-Break, closing the console or logging off on Windows.
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// While it lives, an interrupt no longer ends the process at once: `on_interrupt` is called
// instead, on a thread of the watch's own (never inside a signal handler), once per interrupt,
// and interrupted() is true from then on. One watch at a time per process.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> on_interrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool interrupted() const { return interrupted_.load(); }

  struct Impl;

 private:
  void deliver();

  std::function<void()> on_interrupt_;
  std::atomic<bool> interrupted_{false};
  std::unique_ptr<Impl> impl_;
};

// The exit status of a program that ended because the user interrupted it (128 + SIGINT).
inline constexpr int kInterruptedExitCode = 130;

}  // namespace platform
