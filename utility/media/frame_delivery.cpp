#include "utility/media/frame_delivery.h"

#include <cstring>
#include <memory>

#include <nexa/memory.h>

namespace utility {
namespace {

// The frame a posted call hands to the client. A payload that stays with the component was
// copied for the call and is freed with this record, also when the posted call is dropped
// without running; one that goes to the client is freed here only if the call never ran.
struct posted_frame_t {
  playback_frame_info_ frame{};
  bool client_takes_payload = false;
  bool called = false;

  ~posted_frame_t() {
    if (!(client_takes_payload && called)) mem_free(frame.data);
  }
};

// Version 3 payload blocks are padded to a multiple of 4: the copy has room for that too.
std::size_t block_size_of(const playback_frame_info_& frame) {
  const auto length = static_cast<std::size_t>(frame.length > 0 ? frame.length : 0);
  return (length + 3) / 4 * 4;
}

}  // namespace

void deliver_frame(const frame_callback_t& callback, const playback_frame_info_& frame,
                   payload_owner_t owner) {
  const bool callable = callback && callback_get_call(callback.get()) != nullptr;
  if (!callable) {
    // Nobody takes the frame: a payload meant for the client must not be lost.
    if (owner == payload_owner_t::client) mem_free(frame.data);
    return;
  }
  void* strand = callback.strand();
  if (!strand) {
    playback_frame_info_ record = frame;
    callback(&record);
    return;
  }
  auto posted = std::make_unique<posted_frame_t>();
  posted->frame = frame;
  posted->client_takes_payload = owner == payload_owner_t::client;
  if (owner == payload_owner_t::component && frame.data) {
    posted->frame.data = static_cast<std::uint8_t*>(mem_zalloc(block_size_of(frame)));
    if (!posted->frame.data) return;
    std::memcpy(posted->frame.data, frame.data, static_cast<std::size_t>(frame.length));
  }
  // Runs on the client's strand, so it calls the client's function directly.
  nexa::post_to_strand(strand, [client = callback, posted = std::move(posted)]() mutable {
    if (!callback_get_call(client.get())) return;  // reset meanwhile: the payload goes with us
    posted->called = true;
    client(&posted->frame);
  });
}

}  // namespace utility
