/*
 * Implements the auto-reset event over a Win32 event object created unsignalled. A wait that
 * succeeds consumes the signal, so one set releases one waiter. The combined wait for a process
 * and an event is also done here, with a single WaitForMultipleObjects call.
 */
#include "platform/event.h"

#include "platform/wait.h"
#include "platform/win32/impl.h"

namespace platform {

AutoResetEvent::AutoResetEvent() : impl_(std::make_unique<Impl>()) {
  // If creation fails the handle stays null, and valid() reports that.
  impl_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

AutoResetEvent::~AutoResetEvent() {
  if (impl_->event) CloseHandle(impl_->event);
}

bool AutoResetEvent::valid() const { return impl_->event != nullptr; }

bool AutoResetEvent::set() { return SetEvent(impl_->event) != FALSE; }
bool AutoResetEvent::reset() { return ResetEvent(impl_->event) != FALSE; }
void AutoResetEvent::wait() { WaitForSingleObject(impl_->event, INFINITE); }

bool AutoResetEvent::wait_for(int timeout_ms) {
  return WaitForSingleObject(impl_->event, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
}

AutoResetEvent::WaitResult AutoResetEvent::wait_result(int timeout_ms) {
  // Any negative timeout means waiting without a limit.
  const DWORD limit = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  switch (WaitForSingleObject(impl_->event, limit)) {
    case WAIT_OBJECT_0: return WaitResult::signalled;
    case WAIT_TIMEOUT: return WaitResult::timed_out;
    default: return WaitResult::failed;
  }
}

void wait_for_process_and_event(Process& process, AutoResetEvent& event) {
  HANDLE both[2] = {process.impl().process, event.impl().event};
  // With TRUE the call returns only once both objects are signalled, and only then is the event's
  // signal consumed. The signal is therefore not lost while the process is still running.
  WaitForMultipleObjects(2, both, TRUE, INFINITE);
}

}  // namespace platform
