#pragma once
// A list of frame records that own their payload blocks: clearing it, or destroying it,
// returns every payload to the heap.
#include <cstddef>
#include <deque>
#include <utility>

#include <nexa/memory.h>

#include "utility/media/playback_frame_info.h"

namespace utility {

class frame_queue_t {
 public:
  frame_queue_t() = default;
  ~frame_queue_t() { clear(); }
  frame_queue_t(const frame_queue_t&) = delete;
  frame_queue_t& operator=(const frame_queue_t&) = delete;

  void push_back(const playback_frame_info_& frame) { frames_.push_back(frame); }
  void push_front(const playback_frame_info_& frame) { frames_.push_front(frame); }
  // Hands out the front frame; its payload now belongs to the caller.
  playback_frame_info_ take_front() {
    const playback_frame_info_ frame = frames_.front();
    frames_.pop_front();
    return frame;
  }
  void drop_back() {
    mem_free(frames_.back().data);
    frames_.pop_back();
  }
  void clear() {
    for (const playback_frame_info_& frame : frames_) mem_free(frame.data);
    frames_.clear();
  }

  bool empty() const { return frames_.empty(); }
  std::size_t size() const { return frames_.size(); }
  const playback_frame_info_& front() const { return frames_.front(); }
  playback_frame_info_& back() { return frames_.back(); }
  auto begin() { return frames_.begin(); }
  auto end() { return frames_.end(); }

 private:
  std::deque<playback_frame_info_> frames_;
};

}  // namespace utility
