#pragma once
// "uid.impl.utility.local_record": writes a version 3 recording from frames handed over one at
// a time, builds its seek index on the way and completes the file (index, trailer, header with
// the times) when it is closed or its last reference goes.
//
// A failed write is never reported as success: the frame's write_frame, every later one and
// close return cannot_create, and closing cuts the file back to its last complete record and
// completes it there, so what reached the disk stays a readable recording.
//
// At the first frame of each index interval (3 s of frames) what was written so far is handed to
// the system, so a process that dies leaves a file that a repair completes up to that point.
//
// Every operation takes the recorder's mutex, so a client that closes while another thread is
// still writing gets whole records and a consistent end, never a torn one.
#include <cstdint>
#include <mutex>
#include <string>

#include <nexa/bio_base.h>

#include "rkv/format.h"
#include "rkv/record_walk.h"
#include "utility/file_writer.h"
#include "utility/record.h"
#include "utility/media/record_index.h"

namespace utility {

class local_record_t : public nexa::bio_base_t<local_record_t> {
 public:
  // Record offsets in the index are 32-bit: the frame area may hold at most this many bytes.
  static constexpr std::uint64_t kFrameAreaLimit = std::uint64_t{1} << 32;
  static constexpr std::uint32_t kLongestPayload = rkv::kLongestPayload;

  local_record_t() = default;
  // A recorder for tests: the frame area limit set lower, to show the refusal without
  // writing gigabytes.
  explicit local_record_t(std::uint64_t frame_area_limit) : frame_area_limit_(frame_area_limit) {}
  ~local_record_t();
  local_record_t(const local_record_t&) = delete;
  local_record_t& operator=(const local_record_t&) = delete;

  std::int32_t open(const record_open_params& params);
  std::int32_t write_frame(const record_frame* frame, std::uint32_t* seconds);
  std::int32_t set_params_a(std::uint32_t p1, std::uint32_t p2, std::uint32_t p3, std::uint32_t p4);
  std::int32_t set_params_b(std::uint32_t p6, std::uint32_t p7, std::uint32_t p5);
  std::int32_t close();

 private:
  std::uint32_t recorded_seconds() const;
  bool write_record(std::uint32_t type, std::uint64_t rel, const record_frame& frame);
  std::int32_t finalise();

  std::uint64_t frame_area_limit_ = kFrameAreaLimit;
  std::mutex mutex_;
  CFileWriter file_;
  std::string path_;
  rkv::RkVideoFileHead_V3 head_{};
  record_index_t index_;
  std::uint64_t area_bytes_ = 0;  // frame records written so far, padding included
  bool key_seen_ = false;
  std::uint64_t first_time_ = 0;
  std::uint64_t end_time_ = 0;
  std::uint64_t start_time_ = 0;
  std::uint64_t last_time_ = 0;
  bool open_ = false;
  bool first_pending_ = true;
  bool failed_ = false;  // a write failed: nothing more is written, close repairs the file
};

}  // namespace utility
