// Opening and closing a recording, and the calls that only change the playback state.
#include <nexa/callback.h>

#include "utility/media/local_playback.h"
#include "utility/components.h"

namespace utility {

local_playback_impl::~local_playback_impl() { close(); }

std::int32_t local_playback_impl::open(const char* path, playback_file_info& info,
                                       std::int32_t mode) {
  if (!path) return status::bad_argument;
  // Any other mode would neither pull nor play: refused rather than opened for nothing.
  if (mode != kPullMode && mode != kThreadMode) return status::bad_argument;
  std::int32_t error = status::ok;
  reader_ = create_playback_manage(path, &info, &error);
  if (!reader_) return error;
  duration_ = info.duration;
  version_ = info.version;
  mode_ = mode;
  base_time_ = reader_->first_frame_time();

  mutex_ = nexa::mutex_holder_t::create();
  event_ = nexa::event_holder_t::create();
  if (!mutex_ || !event_) return status::not_ready;

  paused_ = true;
  running_ = true;
  if (mode_ == kThreadMode) thread_ = std::thread([this] { run(); });
  return status::ok;
}

void local_playback_impl::close() {
  running_ = false;
  if (event_) event_.set();  // a paused thread wakes up and ends
  {
    std::lock_guard<std::mutex> lock(sleep_lock_);
    sleep_wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  mutex_.reset();
  event_.reset();
  if (reader_) {
    reader_->close();
    delete reader_;
    reader_ = nullptr;
  }
  step_list_.clear();
  step_offsets_.clear();
  clear_pull_queues();
  end_mark_ = false;
  std::lock_guard<std::mutex> lock(callback_lock_);
  callback_.reset();
}

bool local_playback_impl::on_playback_thread() const {
  return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
}

bool local_playback_impl::in_step_delivery() const {
  return step_delivery_thread_.load() == std::this_thread::get_id();
}

void local_playback_impl::set_callback(callback_m* callback) {
  // A reference the component owns (see the slot): kept in thread mode, dropped otherwise.
  frame_callback_t handed(callback);
  if (mode_ != kThreadMode) return;
  std::lock_guard<std::mutex> lock(callback_lock_);
  callback_ = std::move(handed);
}

frame_callback_t local_playback_impl::callback() const {
  std::lock_guard<std::mutex> lock(callback_lock_);
  return callback_;
}

void local_playback_impl::play() {
  if (mode_ != kThreadMode) return;
  paused_ = false;
  event_.set();
}

void local_playback_impl::pause() {
  if (mode_ != kThreadMode) return;
  paused_ = true;
}

void local_playback_impl::stop() {
  if (mode_ != kThreadMode || in_step_delivery()) return;
  paused_ = true;
  speed_ = 1;
  current_time_ = 0;
  last_time_ = 0;
  seek(0);
}

std::int32_t local_playback_impl::get_speed() const {
  return mode_ == kThreadMode ? speed_.load() : 0;
}

void local_playback_impl::set_speed(std::int32_t speed) {
  if (mode_ == kThreadMode) speed_ = speed;
}

double local_playback_impl::get_progress() const {
  // A recording of one frame has no length: it is at its start.
  if (duration_ == 0) return 0.0;
  return static_cast<double>(current_time_.load()) / static_cast<double>(duration_) * 100.0;
}

void local_playback_impl::set_times(std::uint64_t time) {
  current_time_ = time;
  last_time_ = time;
}

std::uint64_t local_playback_impl::base_time() {
  if (base_time_ == 0) base_time_ = reader_->first_frame_time();
  return base_time_;
}

// Frames stored before the first one (out of order) count as time 0, not as a time that
// wrapped around to centuries.
std::uint64_t local_playback_impl::relative(std::uint64_t time) {
  const std::uint64_t base = base_time_;
  return time > base ? time - base : 0;
}

void local_playback_impl::clear_pull_queues() {
  video_queue_.clear();
  other_queue_.clear();
}

}  // namespace utility
