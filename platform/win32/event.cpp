#include "platform/event.h"

#include "platform/wait.h"
#include "platform/win32/impl.h"

namespace platform {

AutoResetEvent::AutoResetEvent() : impl_(std::make_unique<Impl>()) {
  impl_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

AutoResetEvent::~AutoResetEvent() {
  if (impl_->event) CloseHandle(impl_->event);
}

bool AutoResetEvent::valid() const { return impl_->event != nullptr; }

void AutoResetEvent::set() { SetEvent(impl_->event); }
void AutoResetEvent::reset() { ResetEvent(impl_->event); }
void AutoResetEvent::wait() { WaitForSingleObject(impl_->event, INFINITE); }

bool AutoResetEvent::wait_for(int timeout_ms) {
  return WaitForSingleObject(impl_->event, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
}

void wait_for_process_and_event(Process& process, AutoResetEvent& event) {
  HANDLE both[2] = {process.impl().process, event.impl().event};
  WaitForMultipleObjects(2, both, TRUE, INFINITE);
}

}  // namespace platform
