#pragma once
// A host's view of "uid.impl.utility.local_playback": the plug-in loaded through nexa, one
// object, its slots called through the slot ids of the public header, and a frame callback that
// logs what it receives.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nexa/callback_holder.h>
#include <nexa/memory.h>
#include <nexa/type_tables.h>

#include "utility/playback.h"

namespace utilitytest {

namespace playback = utility::playback;

inline constexpr const char* kPlaybackUid = playback::uid;
inline constexpr std::int32_t kPull = playback::pull_mode;
inline constexpr std::int32_t kThread = playback::thread_mode;

struct opened_file_t {
  std::int32_t version = -1, reserved = -1;
  std::uint64_t duration = 0;
  std::int32_t values[7] = {};
  char text1[playback::text_size] = {};
  char text2[playback::text_size + 1] = {};  // one more: always terminated
};

class player_t {
 public:
  player_t() {
    EXPECT_NE(_bio_load_lib_("utility.dll"), nullptr);
    const bio_i made = _bio_create_by_uid_(kPlaybackUid);
    self_ = made.vtbl;
    object_ = made.obj;
    EXPECT_NE(object_, nullptr);
  }
  ~player_t() {
    if (object_) release();
  }
  player_t(const player_t&) = delete;
  player_t& operator=(const player_t&) = delete;

  template <std::size_t K, class R, class... P, class... A>
  R call(nexa::slot_id_t<K, R(void*, P...)> id, A&&... args) const {
    return id.of(self_)(object_, std::forward<A>(args)...);
  }

  std::int32_t open(const std::string& path, std::int32_t mode, opened_file_t* file = nullptr) {
    return open_text(path.c_str(), mode, file);
  }
  std::int32_t open_text(const char* path, std::int32_t mode, opened_file_t* file = nullptr) {
    opened_file_t ignored;
    opened_file_t& f = file ? *file : ignored;
    return call(playback::open, path, &f.version, &f.reserved, &f.duration, &f.values[0],
                &f.values[1], &f.values[2], &f.values[3], &f.values[4], &f.values[5],
                &f.values[6], f.text1, f.text2, mode);
  }
  bool read_frame(playback_frame_info_* record) { return call(playback::read_frame, record) != 0; }
  // Hands over the caller's reference, as the slot takes it.
  std::int32_t set_callback(callback_m* callback) { return call(playback::set_callback, callback); }
  bool play() { return call(playback::play) != 0; }
  bool stop() { return call(playback::stop) != 0; }
  bool pause() { return call(playback::pause) != 0; }
  bool resume() { return call(playback::resume) != 0; }
  std::int32_t get_speed() { return call(playback::get_speed); }
  void set_speed(std::int32_t speed) { call(playback::set_speed, speed); }
  double get_progress() { return call(playback::get_progress); }
  void seek(double percent) { call(playback::seek, percent); }
  void step(std::int32_t direction) { call(playback::step, direction); }
  std::int32_t close() { return call(playback::close); }

  std::int32_t release() {
    vtbl_m* object_table = nexa::object_table_after(self_, playback::slot_count);
    const std::int32_t left = nexa::object_slots::release.of(object_table)(object_);
    if (left == 0) object_ = nullptr;
    return left;
  }

 private:
  vtbl_m* self_ = nullptr;
  void* object_ = nullptr;
};

struct logged_frame_t {
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::uint64_t time = 0;
  std::uint8_t display = 0;
  std::vector<std::uint8_t> payload;  // the first length bytes
  std::chrono::steady_clock::time_point arrival;
};

// What a frame callback received, in order.
class frame_log_t {
 public:
  void add(const playback_frame_info_& frame) {
    logged_frame_t logged{frame.type, frame.length, frame.time, frame.display, {},
                          std::chrono::steady_clock::now()};
    if (frame.data && frame.length > 0) {
      logged.payload.assign(frame.data, frame.data + frame.length);
    }
    // Audio and other frames from the playback thread are the client's to free.
    if (frame.type >= 2 && frame.type <= 8) mem_free(frame.data);
    std::lock_guard<std::mutex> lock(lock_);
    frames_.push_back(std::move(logged));
    changed_.notify_all();
  }
  // True once at least count frames were logged; waits at most timeout.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
  }
  std::vector<logged_frame_t> frames() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_;
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(lock_);
    return frames_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    frames_.clear();
  }

  // A new callback (count 1) that logs here.
  callback_m* callback() {
    return nexa::callback_t<void(playback_frame_info_*)>::bind(
               [this](playback_frame_info_* frame) { add(*frame); })
        .detach();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<logged_frame_t> frames_;
};

inline bool is_end_record(const logged_frame_t& frame) {
  return frame.type == 0 && frame.length == 0 && frame.time == 0 && frame.payload.empty();
}

}  // namespace utilitytest
