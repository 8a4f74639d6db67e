#pragma once
// How the socket hands an event to a client's callback: nexa's invoke rule with the event's
// values (posted with copies of them when the callback carries a strand).
#include <memory>
#include <utility>

#include <nexa/callback_holder.h>
#include <nexa/memory.h>
#include <nexa/types/strand.h>

namespace wirekit {

// False when there is nothing to call (then values that carry ownership stay with the caller).
// A callback whose strand is the one running this call already is called directly: the rule's
// post would only queue it behind the same strand's work, one more handoff per datagram.
inline bool runs_here(void* strand) { return strand && strand_running_in_this_thread(strand); }

template <class... A>
bool deliver(callback_m* callback, A... values) {
  if (!callback || !callback->call) return false;
  const auto target = nexa::callback_t<void(A...)>::retained(callback);
  if (runs_here(callback_get_strand(callback))) {
    target(values...);
  } else {
    target.invoke(values...);
  }
  return true;
}

// Hands the handler a nexa heap text that it takes over (the first argument), then the values.
// The text goes back to the heap whenever the handler does not get it: nothing to call, a
// callback reset before its posted call runs, or a posted call dropped without running.
template <class... A>
void deliver_text(callback_m* callback, char* text, A... values) {
  struct give_back_t {
    void operator()(char* block) const { mem_free(block); }
  };
  // The call pointer is read once: the text is released only to a call that happens.
  const auto hand_over = [](callback_m* target, std::unique_ptr<char, give_back_t>& owned,
                            A... args) {
    using call_f = void (*)(void*, void*, A...);
    const auto call = reinterpret_cast<call_f>(callback_get_call(target));
    if (call) call(callback_get_extra(target), static_cast<void*>(owned.release()), args...);
  };
  std::unique_ptr<char, give_back_t> owned(text);
  if (!callback) return;
  void* strand = callback_get_strand(callback);
  if (!strand || runs_here(strand)) {
    hand_over(callback, owned, values...);
    return;
  }
  // Runs on the client's strand, so it calls the client's function directly.
  nexa::post_to_strand(strand, [hand_over, target = nexa::callback_t<void()>::retained(callback),
                                owned = std::move(owned), values...]() mutable {
    hand_over(target.get(), owned, values...);
  });
}

}  // namespace wirekit
