#pragma once
// "uid.impl.utility.local_playback": plays a recording from disk. A client opens a file, then
// either pulls frames one at a time (pull mode) or lets the component's playback thread push
// them to its callback at the pace of their timestamps (thread mode), with play, pause,
// resume, stop, speed, seek by percentage and single-frame steps both ways. Frame times handed
// to the client are relative to the recording's first frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include <nexa/bio_base.h>
#include <nexa/types/event.h>
#include <nexa/types/mutex.h>

#include "utility/media/frame_delivery.h"
#include "utility/media/frame_queue.h"
#include "utility/media/playback_manage.h"

namespace utility {

inline constexpr std::int32_t kPullMode = playback::pull_mode;
inline constexpr std::int32_t kThreadMode = playback::thread_mode;
// Pull mode reads ahead at most this many frames in one call.
inline constexpr std::size_t kPullReadAhead = 40;

// The state of an open recording: made by open, destroyed by close.
class local_playback_impl {
 public:
  local_playback_impl() = default;
  ~local_playback_impl();
  local_playback_impl(const local_playback_impl&) = delete;
  local_playback_impl& operator=(const local_playback_impl&) = delete;

  std::int32_t open(const char* path, playback_file_info& info, std::int32_t mode);
  void close();

  bool read_frame(playback_frame_info_* record);
  void set_callback(callback_m* callback);
  void play();
  void pause();
  void stop();
  std::int32_t get_speed() const;
  void set_speed(std::int32_t speed);
  double get_progress() const;
  void seek(double percent);
  void step(std::int32_t direction);

  bool on_playback_thread() const;
  // True while this thread is inside a frame callback of a step: the list being delivered
  // must not change under it, so calls from there that would change it are refused.
  bool in_step_delivery() const;

 private:
  void run();
  void sleep_ms(std::int32_t milliseconds);
  std::uint64_t relative(std::uint64_t time);
  std::uint64_t base_time();
  void clear_pull_queues();
  frame_callback_t callback() const;
  void deliver_step_list();
  void step_back();
  void step_forward();
  void set_times(std::uint64_t time);

  // A frame found on the way, and the file offset of its record.
  struct located_t {
    playback_frame_info_ frame{};
    std::int64_t offset = -1;
  };
  // The last key picture at or before target (relative ms), searched from the reader's
  // position; the first one after it when there is none before.
  bool key_up_to_time(std::uint64_t target, located_t& key);
  // The last key picture at or before the reader's position; the first one after it when
  // there is none before.
  bool key_up_to_position(located_t& key);
  bool first_key_from(std::int64_t offset, located_t& key);
  // The next picture after the record at offset (or at the position when offset is -1),
  // with its payload; false when there is none.
  bool picture_after(std::int64_t offset, located_t& picture);
  bool picture_before(std::int64_t offset, located_t& picture);
  // Makes the step list the run from the key picture the given picture depends on up to it;
  // takes over the picture's payload.
  void build_run_to(const located_t& picture);
  // The reader stands after the record at offset.
  void stand_after(std::int64_t offset);
  bool is_key(const playback_frame_info_& frame) const;

  playback_manage_t* reader_ = nullptr;
  std::atomic<std::uint64_t> current_time_{0};
  std::atomic<std::uint64_t> last_time_{0};
  std::uint64_t base_time_ = 0;
  std::uint64_t duration_ = 0;
  std::int32_t version_ = 0;
  std::int32_t mode_ = kThreadMode;
  std::atomic<std::int32_t> speed_{1};

  mutable std::mutex callback_lock_;
  frame_callback_t callback_;

  frame_queue_t step_list_;
  std::deque<std::int64_t> step_offsets_;  // the record offset of each frame of the step list
  // The record offset of the picture shown last (by a step or the playback thread); -1 when
  // none was shown since the last seek, and the reader stands at the next one to show.
  std::atomic<std::int64_t> shown_offset_{-1};
  std::atomic<std::thread::id> step_delivery_thread_{};
  // Pull mode: video and info frames (0, 1, 9), and every other type; the end mark is set
  // once the reader has no further frame. Each player has its own.
  frame_queue_t video_queue_;
  frame_queue_t other_queue_;
  bool end_mark_ = false;

  std::thread thread_;
  nexa::mutex_holder_t mutex_;  // guards the reader (recursive)
  nexa::event_holder_t event_;  // wakes the paused thread
  std::atomic<bool> running_{true};
  std::atomic<bool> paused_{false};
  // Lets close cut a pacing wait short.
  std::mutex sleep_lock_;
  std::condition_variable sleep_wake_;
};

class local_playback_t : public nexa::bio_base_t<local_playback_t> {
 public:
  local_playback_t() = default;
  // An object released while still open is closed first, so no thread outlives it.
  ~local_playback_t();
  local_playback_t(const local_playback_t&) = delete;
  local_playback_t& operator=(const local_playback_t&) = delete;

  // The self slots, object first.
  static std::int32_t open(void* object, const char* path, std::int32_t* version,
                           std::int32_t* reserved, std::uint64_t* duration, std::int32_t* value1,
                           std::int32_t* value2, std::int32_t* value3, std::int32_t* value4,
                           std::int32_t* value5, std::int32_t* value6, std::int32_t* value7,
                           char* text1, char* text2, std::int32_t mode);
  static std::uint8_t read_frame(void* object, playback_frame_info_* record);
  static std::int32_t set_callback(void* object, callback_m* callback);
  static std::uint8_t play(void* object);
  static std::uint8_t stop(void* object);
  static std::uint8_t pause(void* object);
  static std::uint8_t resume(void* object);
  static std::int32_t get_speed(void* object);
  static void set_speed(void* object, std::int32_t speed);
  static double get_progress(void* object);
  static void seek(void* object, double percent);
  static void step(void* object, std::int32_t direction);
  static std::int32_t close(void* object);

 private:
  static local_playback_impl* impl_of(void* object);
  std::int32_t close_impl();

  local_playback_impl* impl_ = nullptr;
};

}  // namespace utility
