// Thread mode: the playback thread delivers frames to the client's callback at the pace of
// their timestamps.
#include <chrono>
#include <mutex>

#include <nexa/memory.h>

#include "rkv/format.h"
#include "utility/media/local_playback.h"
#include "utility/media/pacing.h"
#include "utility/media/picture_rules.h"

namespace utility {

void local_playback_impl::sleep_ms(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  std::unique_lock<std::mutex> lock(sleep_lock_);
  sleep_wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [this] { return !running_.load(); });
}

void local_playback_impl::run() {
  while (running_) {
    // A wake-up left over from an earlier play is not a reason to go on while paused.
    while (paused_ && running_) event_.wait(nexa::event_type::wait_forever);
    if (!running_) break;

    playback_frame_info_ frame{};
    bool have_frame = false;
    {
      std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
      have_frame = reader_->read_next(&frame, true);
      if (!have_frame) paused_ = true;
      base_time();
      frame.time = relative(frame.time);
      // A step from here on goes from this picture.
      if (have_frame && rkv::is_reported_picture(version_, frame.type)) {
        shown_offset_ = reader_->last_record_start();
      }
    }
    if (!have_frame) {
      deliver_frame(callback(), playback_frame_info_{}, payload_owner_t::component);
      continue;
    }

    if (frame.type == rkv::reported_type::picture || frame.type == rkv::reported_type::key_picture) {
      sleep_ms(frame_wait_ms(frame.time, last_time_, speed_));
      set_times(frame.time);
      deliver_frame(callback(), frame, payload_owner_t::component);
      mem_free(frame.data);
    } else if (frame.type >= rkv::reported_type::other &&
               frame.type <= rkv::reported_type::last_handed_over) {
      deliver_frame(callback(), frame, payload_owner_t::client);
    } else {
      mem_free(frame.data);
    }
  }
}

}  // namespace utility
