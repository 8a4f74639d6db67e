#pragma once
// How the socket hands an event to a client's callback: nexa's invoke rule with the event's
// values (posted with copies of them when the callback carries a strand).
#include <utility>

#include <nexa/callback_holder.h>

namespace wirekit {

// False when there is nothing to call (then values that carry ownership stay with the caller).
template <class... A>
bool deliver(callback_m* callback, A... values) {
  if (!callback || !callback->call) return false;
  nexa::callback_t<void(A...)>::retained(callback).invoke(values...);
  return true;
}

}  // namespace wirekit
