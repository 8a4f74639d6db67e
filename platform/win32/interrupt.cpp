/*
 * Routes console control events (Ctrl+C, Ctrl+Break, close, logoff, shutdown) to the one live
 * InterruptWatch. The constructor points g_watch at itself and registers on_control; the handler
 * reaches the private deliver through Impl, which sets the flag before running the callback. The
 * destructor unregisters before clearing g_watch.
 */
#include "platform/interrupt.h"

#include <windows.h>

namespace platform {
namespace {

InterruptWatch* g_watch = nullptr;
BOOL WINAPI on_control(DWORD event);

}  // namespace

struct InterruptWatch::Impl {
  static void call(InterruptWatch& watch) { watch.deliver(); }
};

namespace {

// The system calls this on a thread of its own, not inside an interrupted thread.
BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (g_watch != nullptr) {
        InterruptWatch::Impl::call(*g_watch);
        return TRUE;
      }
      // With no watch set, FALSE passes the event on to the next handler in the chain.
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt) : on_interrupt_(std::move(on_interrupt)) {
  g_watch = this;
  SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(on_control, FALSE);
  g_watch = nullptr;
}

void InterruptWatch::deliver() {
  interrupted_.store(true);
  if (on_interrupt_) on_interrupt_();
}

}  // namespace platform
