#pragma once
// The recording readers. create_playback_manage opens a recording and hands back the reader of
// its version: playback_manage_v1_t, _v2_t or _v3_t.
//
// A reader reports the facts of the file, reads frame records forward and backward from a
// position in its read window, jumps to a percentage of the recording and realigns on a frame
// boundary after such a jump. It trusts nothing in the file: a length, offset or index entry
// that points outside the data ends the read (or is skipped over) instead of being followed,
// no payload block is larger than the data left, and a file that shrinks while it is open
// ends the reading cleanly. A reader is used by one thread at a time.
#include <cstdint>

#include "utility/file_reader.h"
#include "utility/media/playback_frame_info.h"
#include "utility/media/read_window.h"

namespace utility {

class playback_manage_t {
 public:
  playback_manage_t() = default;
  virtual ~playback_manage_t() = default;
  playback_manage_t(const playback_manage_t&) = delete;
  playback_manage_t& operator=(const playback_manage_t&) = delete;

  // 0 or a status code; fills info.
  virtual std::int32_t open(const char* /*path*/, playback_file_info* /*info*/) { return 0; }
  virtual void close() {}
  // False, with nothing changed, for a percentage outside 0 to 100.
  virtual bool seek_percent(double /*percent*/) { return false; }
  virtual bool read_next(playback_frame_info_* /*record*/, bool /*with_payload*/) { return false; }
  virtual bool read_prev(playback_frame_info_* /*record*/, bool /*with_payload*/) { return false; }
  virtual std::uint64_t first_frame_time() { return 0; }
  virtual bool align_to_frame() { return false; }

  // The file offset of the position (for tests and diagnostics).
  std::int64_t position() const { return window_.offset(); }
  std::int64_t data_end() const { return window_.data_end(); }
  // The file offset at which the record read last (either way) starts; -1 before any.
  std::int64_t last_record_start() const { return last_record_start_; }
  // Puts the position at a record start found earlier (last_record_start); false, with
  // nothing changed, for an offset outside the frame area.
  bool go_to(std::int64_t offset) { return window_.fill(offset); }

 protected:
  CFileReader file_;
  std::int64_t file_size_ = 0;
  std::int64_t data_start_ = 0;
  std::int64_t data_length_ = 0;
  read_window_t window_;
  std::uint64_t first_frame_time_ = 0;
  bool first_time_open_ = false;
  std::int64_t last_record_start_ = -1;
};

// The reader of the recording at path, already open; null with error set to a status code.
playback_manage_t* create_playback_manage(const char* path, playback_file_info* info,
                                          std::int32_t* error);

}  // namespace utility
