#pragma once
// Waits for all of a process and an event: returns once the process has ended and the event
// has been set, consuming the event's signal.
#include "platform/event.h"
#include "platform/process.h"

namespace platform {

void wait_for_process_and_event(Process& process, AutoResetEvent& event);

}  // namespace platform
