// Pull-mode reading, seeking and single-frame steps.
#include <cmath>
#include <mutex>

#include <nexa/memory.h>

#include "utility/media/local_playback.h"

namespace utility {
namespace {

bool video_or_info(std::int32_t type) { return type == 0 || type == 1 || type == 9; }

}  // namespace

bool local_playback_impl::read_frame(playback_frame_info_* record) {
  if (mode_ != kPullMode || !record) return false;
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  base_time();
  if (video_queue_.empty() && other_queue_.empty()) {
    while (!end_mark_ && video_queue_.size() + other_queue_.size() < kPullReadAhead) {
      playback_frame_info_ frame{};
      if (!reader_->read_next(&frame, true)) {
        end_mark_ = true;
        break;
      }
      base_time();
      frame.time = relative(frame.time);
      (video_or_info(frame.type) ? video_queue_ : other_queue_).push_back(frame);
    }
  }
  frame_queue_t* source = nullptr;
  if (video_queue_.empty() && other_queue_.empty()) return false;
  if (other_queue_.empty()) {
    source = &video_queue_;
  } else if (video_queue_.empty()) {
    source = &other_queue_;
  } else {
    // The earlier frame first; on equal times the video frame.
    source = other_queue_.front().time < video_queue_.front().time ? &other_queue_ : &video_queue_;
  }
  *record = source->take_front();
  current_time_ = record->time;
  return true;
}

void local_playback_impl::seek(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0)) return;
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  if (percent != 100.0) end_mark_ = false;
  clear_pull_queues();
  reader_->seek_percent(percent);
  base_time();
  const auto target =
      static_cast<std::uint64_t>(std::trunc(static_cast<double>(duration_) * percent)) / 100;

  std::uint64_t t = duration_;
  playback_frame_info_ frame{};
  if (reader_->read_next(&frame, true)) {
    t = relative(frame.time);
    if (frame.type == 9) {
      frame.time = t;
      video_queue_.push_back(frame);
    } else {
      mem_free(frame.data);
    }
    if (target < t) {
      bool found = true;
      while (found && target < t) {
        found = reader_->read_prev(&frame, false);
        t = found ? relative(frame.time) : 0;
      }
      if (found && frame.type != 1) {
        // Forward again to the next frame playback can start from.
        do {
          found = reader_->read_next(&frame, false);
        } while (found && frame.type != 1);
        t = found ? relative(frame.time) : duration_;
      }
    } else if (target > t) {
      bool found = false;
      do {
        found = reader_->read_next(&frame, false);
      } while (found && frame.type != 1);
      t = found ? relative(frame.time) : duration_;
    }
  }
  set_times(t);
}

void local_playback_impl::deliver_step_list() {
  step_list_.back().display = 1;
  const frame_callback_t client = callback();
  for (playback_frame_info_& frame : step_list_) {
    set_times(frame.time);
    deliver_frame(client, frame, payload_owner_t::component);
  }
}

void local_playback_impl::step(std::int32_t direction) {
  if (mode_ != kThreadMode) return;
  if (direction == 1) {
    step_back();
  } else {
    step_forward();
  }
}

// Delivers a run that starts at a key frame and ends with the frame before the one shown
// last, which alone is marked for display.
void local_playback_impl::step_back() {
  clear_pull_queues();
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  if (step_list_.size() > 3) {
    step_list_.drop_back();
    if (step_list_.size() > 3) {
      deliver_step_list();
      return;
    }
  }
  step_list_.clear();
  bool key_frame_met = false;
  playback_frame_info_ frame{};
  while (reader_->read_prev(&frame, true)) {
    frame.time = relative(frame.time);
    if (frame.type == 0 && key_frame_met) {
      mem_free(frame.data);
      break;
    }
    if (frame.type == 1) key_frame_met = true;
    if (frame.type == 0 || frame.type == 1) {
      frame.display = 0;
      step_list_.push_front(frame);
    } else {
      mem_free(frame.data);
    }
  }
  if (!step_list_.empty()) deliver_step_list();
}

// Delivers the frames up to and including the next type-0 frame; only that one is shown.
void local_playback_impl::step_forward() {
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  step_list_.clear();
  clear_pull_queues();
  playback_frame_info_ frame{};
  while (reader_->read_next(&frame, true)) {
    frame.time = relative(frame.time);
    if (frame.type >= 2 && frame.type <= 8) {
      mem_free(frame.data);
      continue;
    }
    frame.display = 0;
    step_list_.push_back(frame);
    if (frame.type == 0) break;
  }
  if (!step_list_.empty()) deliver_step_list();
}

}  // namespace utility
