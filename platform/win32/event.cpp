#include <windows.h>

#include "platform/event.h"

namespace platform {

event_handle_t* event_create() {
  return reinterpret_cast<event_handle_t*>(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

void event_destroy(event_handle_t* event) {
  if (event) CloseHandle(reinterpret_cast<HANDLE>(event));
}

std::int32_t event_wait(event_handle_t* event, std::int32_t milliseconds) {
  const DWORD limit = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  return WaitForSingleObject(reinterpret_cast<HANDLE>(event), limit) == WAIT_TIMEOUT ? 1 : 0;
}

bool event_set(event_handle_t* event) { return SetEvent(reinterpret_cast<HANDLE>(event)) != 0; }

bool event_reset(event_handle_t* event) {
  return ResetEvent(reinterpret_cast<HANDLE>(event)) != 0;
}

}  // namespace platform
