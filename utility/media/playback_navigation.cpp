// Pull-mode reading, seeking and single-frame steps.
#include <cmath>
#include <mutex>

#include <nexa/memory.h>

#include "rkv/format.h"
#include "utility/media/local_playback.h"
#include "utility/media/picture_rules.h"

namespace utility {
namespace {

// The pull queues: pictures (types 0 and 1 in every version) and 9 in one, every other type in
// the other.
bool video_or_info(std::int32_t type) {
  return type == rkv::reported_type::picture || type == rkv::reported_type::key_picture ||
         type == static_cast<std::int32_t>(rkv::frame_code::forward_only);
}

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

bool local_playback_impl::is_key(const playback_frame_info_& frame) const {
  return is_key_picture(version_, frame);
}

bool local_playback_impl::first_key_from(std::int64_t offset, located_t& key) {
  if (!reader_->go_to(offset)) return false;
  playback_frame_info_ frame{};
  while (reader_->read_next(&frame, version_ != 3)) {
    const bool found = is_key(frame);
    mem_free(frame.data);
    if (found) {
      key.frame = frame;
      key.frame.data = nullptr;
      key.frame.time = relative(frame.time);
      key.offset = reader_->last_record_start();
      return true;
    }
  }
  return false;
}

bool local_playback_impl::key_up_to_time(std::uint64_t target, located_t& key) {
  const std::int64_t from = reader_->position();
  bool found = false;
  playback_frame_info_ frame{};
  // Forward from the index entry while the frames are not past the target.
  while (reader_->read_next(&frame, version_ != 3)) {
    const std::uint64_t t = relative(frame.time);
    const bool key_frame = is_key(frame);
    mem_free(frame.data);
    if (t > target) break;
    if (key_frame) {
      found = true;
      key.frame = frame;
      key.frame.data = nullptr;
      key.frame.time = t;
      key.offset = reader_->last_record_start();
    }
  }
  if (found) return true;
  // The entry lies after the target, or no key picture came up to it: look back from it.
  if (reader_->go_to(from)) {
    while (reader_->read_prev(&frame, version_ != 3)) {
      const std::uint64_t t = relative(frame.time);
      const bool key_frame = is_key(frame);
      mem_free(frame.data);
      if (key_frame && t <= target) {
        key.frame = frame;
        key.frame.data = nullptr;
        key.frame.time = t;
        key.offset = reader_->last_record_start();
        return true;
      }
    }
  }
  return first_key_from(from, key);
}

bool local_playback_impl::key_up_to_position(located_t& key) {
  const std::int64_t from = reader_->position();
  playback_frame_info_ frame{};
  // The record at the position itself, then the ones before it.
  if (reader_->read_next(&frame, true)) {
    const bool key_frame = is_key(frame);
    mem_free(frame.data);
    if (key_frame) {
      key.frame = frame;
      key.frame.data = nullptr;
      key.frame.time = relative(frame.time);
      key.offset = reader_->last_record_start();
      return true;
    }
  }
  if (reader_->go_to(from)) {
    while (reader_->read_prev(&frame, true)) {
      const bool key_frame = is_key(frame);
      mem_free(frame.data);
      if (key_frame) {
        key.frame = frame;
        key.frame.data = nullptr;
        key.frame.time = relative(frame.time);
        key.offset = reader_->last_record_start();
        return true;
      }
    }
  }
  return first_key_from(from, key);
}

// Lands on the key picture a decoder starts from, so that the first frame delivered after a
// seek is that picture with its payload. Version 3 takes the last key picture at or before the
// target time (the index gives where to look); versions 1 and 2 keep their byte proportion and
// take the last key picture at or before the spot it gives.
void local_playback_impl::seek(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0)) return;
  if (in_step_delivery()) return;
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  if (percent != 100.0) end_mark_ = false;
  clear_pull_queues();
  step_list_.clear();
  step_offsets_.clear();
  shown_offset_ = -1;
  base_time();
  const std::int64_t area_end = reader_->data_end();
  if (!reader_->seek_percent(percent)) return;
  const std::int64_t landing = reader_->position();
  const auto target =
      static_cast<std::uint64_t>(std::trunc(static_cast<double>(duration_) * percent)) / 100;

  located_t key;
  const bool found = version_ == 3 ? key_up_to_time(target, key) : key_up_to_position(key);
  if (found && reader_->go_to(key.offset)) {
    set_times(key.frame.time);
    return;
  }
  // No key picture anywhere: play on from where the seek landed.
  playback_frame_info_ frame{};
  if (reader_->go_to(landing) && reader_->read_next(&frame, false)) {
    set_times(relative(frame.time));
    reader_->go_to(reader_->last_record_start());
  } else {
    set_times(duration_);
    reader_->go_to(area_end);
  }
}

void local_playback_impl::deliver_step_list() {
  if (step_list_.empty()) return;
  for (playback_frame_info_& frame : step_list_) frame.display = 0;
  step_list_.back().display = 1;
  const frame_callback_t client = callback();
  step_delivery_thread_ = std::this_thread::get_id();
  for (playback_frame_info_& frame : step_list_) {
    set_times(frame.time);
    deliver_frame(client, frame, payload_owner_t::component);
  }
  step_delivery_thread_ = std::thread::id{};
}

void local_playback_impl::step(std::int32_t direction) {
  if (mode_ != kThreadMode || in_step_delivery()) return;
  if (direction == 1) {
    step_back();
  } else {
    step_forward();
  }
}

void local_playback_impl::stand_after(std::int64_t offset) {
  playback_frame_info_ frame{};
  if (reader_->go_to(offset)) reader_->read_next(&frame, false);
}

bool local_playback_impl::picture_after(std::int64_t offset, located_t& picture) {
  playback_frame_info_ frame{};
  if (offset >= 0) {
    if (!reader_->go_to(offset) || !reader_->read_next(&frame, false)) return false;
  }
  while (reader_->read_next(&frame, true)) {
    if (rkv::is_reported_picture(version_, frame.type)) {
      picture.frame = frame;
      picture.frame.time = relative(frame.time);
      picture.offset = reader_->last_record_start();
      return true;
    }
    mem_free(frame.data);
  }
  return false;
}

bool local_playback_impl::picture_before(std::int64_t offset, located_t& picture) {
  if (!reader_->go_to(offset)) return false;
  playback_frame_info_ frame{};
  while (reader_->read_prev(&frame, true)) {
    if (rkv::is_reported_picture(version_, frame.type)) {
      picture.frame = frame;
      picture.frame.time = relative(frame.time);
      picture.offset = reader_->last_record_start();
      return true;
    }
    mem_free(frame.data);
  }
  return false;
}

void local_playback_impl::build_run_to(const located_t& picture) {
  if (is_key(picture.frame)) {
    step_list_.clear();
    step_offsets_.clear();
  } else {
    // The list may already hold the run up to the picture before (stepping on), or past it
    // (stepping back within the run): it is kept up to the picture's predecessor.
    bool reusable = false;
    for (std::size_t k = 0; k < step_offsets_.size(); ++k) {
      if (step_offsets_[k] == picture.offset) {
        while (step_offsets_.size() > k) {
          step_list_.drop_back();
          step_offsets_.pop_back();
        }
        reusable = !step_list_.empty();
        break;
      }
    }
    if (!reusable && !step_offsets_.empty() && step_offsets_.back() < picture.offset) {
      located_t next;
      reusable = picture_after(step_offsets_.back(), next) && next.offset == picture.offset;
      if (reusable) mem_free(next.frame.data);
    }
    if (!reusable) {
      step_list_.clear();
      step_offsets_.clear();
      if (reader_->go_to(picture.offset)) {
        playback_frame_info_ frame{};
        while (reader_->read_prev(&frame, true)) {
          if (!rkv::is_reported_picture(version_, frame.type)) {
            mem_free(frame.data);
            continue;
          }
          const bool key_frame = is_key(frame);
          frame.time = relative(frame.time);
          step_list_.push_front(frame);
          step_offsets_.push_front(reader_->last_record_start());
          if (key_frame) break;
        }
      }
    }
  }
  step_list_.push_back(picture.frame);
  step_offsets_.push_back(picture.offset);
}

// Shows the picture after the one shown last; what is delivered starts at the key picture it
// depends on, and only the last frame is marked for display.
void local_playback_impl::step_forward() {
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  clear_pull_queues();
  located_t picture;
  if (!picture_after(shown_offset_, picture)) {
    if (shown_offset_ >= 0) stand_after(shown_offset_);
    return;
  }
  build_run_to(picture);
  shown_offset_ = picture.offset;
  stand_after(picture.offset);
  deliver_step_list();
}

// Shows the picture before the one shown last (before the reader's position when none was
// shown since the last seek), delivered as a run from its key picture.
void local_playback_impl::step_back() {
  std::lock_guard<nexa::mutex_holder_t> lock(mutex_);
  clear_pull_queues();
  const std::int64_t reference = shown_offset_ >= 0 ? shown_offset_.load() : reader_->position();
  located_t picture;
  if (!picture_before(reference, picture)) {
    reader_->go_to(reference);
    return;
  }
  build_run_to(picture);
  shown_offset_ = picture.offset;
  stand_after(picture.offset);
  deliver_step_list();
}

}  // namespace utility
