#pragma once
// How the socket hands an event to a client's callback.
#include <utility>

#include <nexa/callback.h>

namespace wirekit {

// Calls the callback's function with its extra area and the event's values. False when there
// is nothing to call (then values that carry ownership stay with the caller).
template <class... A>
bool deliver(callback_m* callback, A... values) {
  if (!callback || !callback->call) return false;
  using call_f = void (*)(void*, A...);
  reinterpret_cast<call_f>(callback->call)(static_cast<void*>(callback->extra), values...);
  return true;
}

}  // namespace wirekit
