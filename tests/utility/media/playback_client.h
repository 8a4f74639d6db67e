#pragma once
// A host's view of "uid.impl.utility.local_playback": the plug-in loaded through nexa, one
// object, its slots called by number, and a frame callback that logs what it receives.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nexa/callback_holder.h>
#include <nexa/memory.h>
#include <nexa/type_tables.h>

#include "utility/media/playback_frame_info.h"

namespace utilitytest {

inline constexpr const char* kPlaybackUid = "uid.impl.utility.local_playback";
inline constexpr std::int32_t kPull = 1;
inline constexpr std::int32_t kThread = 2;

struct opened_file_t {
  std::int32_t version = -1, reserved = -1;
  std::uint64_t duration = 0;
  std::int32_t values[7] = {};
  char text1[68] = {};
  char text2[72] = {};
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

  template <class R, class... A>
  R call(std::size_t k, A... args) const {
    return nexa::slot<R (*)(void*, A...)>(self_, k)(object_, args...);
  }

  std::int32_t open(const std::string& path, std::int32_t mode, opened_file_t* file = nullptr) {
    return open_text(path.c_str(), mode, file);
  }
  std::int32_t open_text(const char* path, std::int32_t mode, opened_file_t* file = nullptr) {
    opened_file_t ignored;
    opened_file_t& f = file ? *file : ignored;
    return nexa::slot<std::int32_t (*)(void*, const char*, std::int32_t*, std::int32_t*,
                                       std::uint64_t*, std::int32_t*, std::int32_t*,
                                       std::int32_t*, std::int32_t*, std::int32_t*,
                                       std::int32_t*, std::int32_t*, char*, char*,
                                       std::int32_t)>(self_, 0)(
        object_, path, &f.version, &f.reserved, &f.duration, &f.values[0], &f.values[1],
        &f.values[2], &f.values[3], &f.values[4], &f.values[5], &f.values[6], f.text1, f.text2,
        mode);
  }
  bool read_frame(playback_frame_info_* record) { return call<std::uint8_t>(1, record) != 0; }
  std::int32_t set_callback(callback_m* callback) { return call<std::int32_t>(2, callback); }
  bool play() { return call<std::uint8_t>(3) != 0; }
  bool stop() { return call<std::uint8_t>(4) != 0; }
  bool pause() { return call<std::uint8_t>(5) != 0; }
  bool resume() { return call<std::uint8_t>(6) != 0; }
  std::int32_t get_speed() { return call<std::int32_t>(7); }
  void set_speed(std::int32_t speed) { call<void>(8, speed); }
  double get_progress() { return call<double>(9); }
  void seek(double percent) { call<void>(10, percent); }
  void step(std::int32_t direction) { call<void>(11, direction); }
  std::int32_t close() { return call<std::int32_t>(12); }

  std::int32_t release() {
    vtbl_m* object_table = nexa::object_table_after(self_, 13);
    const std::int32_t left = nexa::slot<nexa::count_slot_f>(object_table, 2)(object_);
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
