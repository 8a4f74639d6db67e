#pragma once
// One "uid.impl.utility.local_playback" object with an open recording, closed on destruction.
#include <cstdint>
#include <string>

#include "utility/cli/component_slots.h"

namespace cli {

struct opened_recording_t {
  std::int32_t version = 0;
  std::int32_t reserved = 0;
  std::uint64_t duration_ms = 0;
  std::int32_t values[7] = {};
  char first_text[68] = {};   // the header's text_2
  char second_text[72] = {};  // the header's text_1
};

class recording_player_t {
 public:
  recording_player_t() : player_(playback::holder_t::create()) {}
  ~recording_player_t() { close(); }
  recording_player_t(const recording_player_t&) = delete;
  recording_player_t& operator=(const recording_player_t&) = delete;

  // 0 or the component's status; the failure is explained on standard error.
  std::int32_t open(const std::string& path, std::int32_t mode);
  void close();
  const opened_recording_t& file() const { return file_; }
  const playback::holder_t& player() const { return player_; }

 private:
  playback::holder_t player_;
  opened_recording_t file_;
  bool open_ = false;
};

}  // namespace cli
