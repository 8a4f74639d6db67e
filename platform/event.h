#pragma once
// An auto-reset event: set() lets exactly one wait through and then the event is clear again;
// a set() with no waiter stays until a wait consumes it.
#include <memory>

namespace platform {

class AutoResetEvent {
 public:
  struct Impl;

  AutoResetEvent();  // starts clear
  ~AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  enum class WaitResult { signalled, timed_out, failed };

  // False when the system refused to make the event (Windows only); it then never signals.
  bool valid() const;
  // False when the system did not signal (or clear) the event.
  bool set();
  bool reset();
  void wait();
  // True when the event was set within timeout_ms (and is now consumed).
  bool wait_for(int timeout_ms);
  // The same with the failure of the system's wait told apart; a negative time has no limit.
  WaitResult wait_result(int timeout_ms);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
