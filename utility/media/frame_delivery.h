#pragma once
// Hands a frame to the client's frame callback, whose call function takes the address of a
// playback_frame_info_ after its extra pointer.
//
// A callback without a strand is called at once, and the record (and, unless the payload goes
// to the client, the payload) need only last for the call. A callback with a strand runs later
// on that strand, so it is given a copy of the record and payload that lives until its call
// has run: the component may free or reuse its own frame as soon as this returns.
#include <nexa/callback_holder.h>

#include "utility/media/playback_frame_info.h"

namespace utility {

using frame_callback_t = nexa::callback_t<void(playback_frame_info_*)>;

enum class payload_owner_t {
  component,  // the component keeps the payload (and frees it after this returns)
  client,     // the payload passes to the client with the call (freed here if nobody calls)
};

void deliver_frame(const frame_callback_t& callback, const playback_frame_info_& frame,
                   payload_owner_t owner);

}  // namespace utility
