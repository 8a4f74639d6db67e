#pragma once
// An unnamed auto-reset event for the threads of one process; it starts non-signalled.
#include <cstdint>

namespace platform {

struct event_handle_t;

// Null when the system refuses to make one.
event_handle_t* event_create();
void event_destroy(event_handle_t* event);
// 1 when the time ran out, 0 when the signal was taken (or the wait failed); a negative time
// waits without limit.
std::int32_t event_wait(event_handle_t* event, std::int32_t milliseconds);
bool event_set(event_handle_t* event);
bool event_reset(event_handle_t* event);

}  // namespace platform
