#include "platform/event.h"

#include <chrono>

#include "platform/posix/impl.h"
#include "platform/wait.h"

namespace platform {

AutoResetEvent::AutoResetEvent() : impl_(std::make_unique<Impl>()) {}
AutoResetEvent::~AutoResetEvent() = default;

bool AutoResetEvent::valid() const { return true; }

bool AutoResetEvent::set() {
  std::lock_guard lock(impl_->mutex);
  impl_->signalled = true;
  impl_->changed.notify_one();
  return true;
}

bool AutoResetEvent::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->signalled = false;
  return true;
}

void AutoResetEvent::wait() {
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait(lock, [&] { return impl_->signalled; });
  impl_->signalled = false;
}

bool AutoResetEvent::wait_for(int timeout_ms) {
  std::unique_lock lock(impl_->mutex);
  if (!impl_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return impl_->signalled; })) {
    return false;
  }
  impl_->signalled = false;
  return true;
}

// A condition variable's waits cannot fail.
AutoResetEvent::WaitResult AutoResetEvent::wait_result(int timeout_ms) {
  if (timeout_ms < 0) {
    wait();
    return WaitResult::signalled;
  }
  return wait_for(timeout_ms) ? WaitResult::signalled : WaitResult::timed_out;
}

// A process that has ended stays ended, so waiting for it first and then for the event gives
// the same result as waiting for both at once: the event is consumed only once both hold.
void wait_for_process_and_event(Process& process, AutoResetEvent& event) {
  process.wait();
  event.wait();
}

}  // namespace platform
