#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/event.h"

namespace platform {

struct event_handle_t {
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
};

event_handle_t* event_create() { return new (std::nothrow) event_handle_t(); }

void event_destroy(event_handle_t* event) { delete event; }

std::int32_t event_wait(event_handle_t* event, std::int32_t milliseconds) {
  std::unique_lock<std::mutex> hold(event->lock);
  const auto ready = [event] { return event->signalled; };
  if (milliseconds < 0) {
    event->changed.wait(hold, ready);
  } else if (!event->changed.wait_for(hold, std::chrono::milliseconds(milliseconds), ready)) {
    return 1;
  }
  event->signalled = false;  // auto-reset: this waiter takes the signal
  return 0;
}

bool event_set(event_handle_t* event) {
  {
    std::lock_guard<std::mutex> hold(event->lock);
    event->signalled = true;
  }
  event->changed.notify_one();
  return true;
}

bool event_reset(event_handle_t* event) {
  std::lock_guard<std::mutex> hold(event->lock);
  event->signalled = false;
  return true;
}

}  // namespace platform
