/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls of a callback on an ordinary thread. The constructor
 * makes a pipe and publishes its write end in a global for the signal handler. It then starts a
 * thread that reads one byte at a time, and finally installs the handler for each signal while
 * keeping the previous action. A byte 1 from the handler leads to deliver(). A byte 0, written by
 * the destructor after the old actions are back, ends the thread.
 */
#include "platform/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {
namespace {

// The handler only writes a byte into this pipe; the watch's thread does the rest.
int g_wake_write = -1;

void on_signal(int) {
  // The write can change errno, and the handler may interrupt code that is about to read errno, so
  // the value is put back afterwards.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(g_wake_write, &byte, 1);
  errno = saved;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

struct InterruptWatch::Impl {
  int pipe_fds[2] = {-1, -1};
  struct sigaction previous[3] = {};
  std::thread thread;
};

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt)
    : on_interrupt_(std::move(on_interrupt)), impl_(std::make_unique<Impl>()) {
  if (::pipe2(impl_->pipe_fds, O_CLOEXEC) != 0) return;
  g_wake_write = impl_->pipe_fds[1];
  impl_->thread = std::thread([this] {
    for (;;) {
      char byte = 0;
      const auto got = ::read(impl_->pipe_fds[0], &byte, 1);
      // A read cut short by a signal is retried; end of file or any other error ends the thread.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || byte == 0) return;  // 0: the watch ends
      deliver();
    }
  });
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // The handlers are installed only after the thread runs, so every byte they write has a reader.
  // previous[k] keeps the old action of kSignals[k] for the destructor.
  for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &action, &impl_->previous[k]);
}

InterruptWatch::~InterruptWatch() {
  // The pipe failed in the constructor, so there is no thread and no handler to undo.
  if (impl_->pipe_fds[0] < 0) return;
  // The old actions go back before the stop byte is written, so no byte 1 can follow it.
  for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &impl_->previous[k], nullptr);
  const char stop = 0;
  while (::write(impl_->pipe_fds[1], &stop, 1) < 0 && errno == EINTR) {
  }
  impl_->thread.join();
  g_wake_write = -1;
  ::close(impl_->pipe_fds[0]);
  ::close(impl_->pipe_fds[1]);
}

void InterruptWatch::deliver() {
  // The flag is set before the callback runs, so the callback already sees it set.
  interrupted_.store(true);
  if (on_interrupt_) on_interrupt_();
}

}  // namespace platform
