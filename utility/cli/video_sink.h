#pragma once
// Where play --video-out puts the pictures' payloads: one file, written in recording order by a
// thread of the sink's own while the next frames are read. Payloads are a few KiB each, and a
// call into the file system costs as much as copying many KiB, so the thread writes them once
// kGatherBytes have come, in one gathering call and without copying them; at most kPendingBytes
// wait at a time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class video_sink_t {
 public:
  static constexpr std::size_t kGatherBytes = 1u << 20;
  static constexpr std::size_t kPendingBytes = 16u << 20;

  // Nothing is opened for an empty path; an existing file is never replaced.
  explicit video_sink_t(std::string path);
  ~video_sink_t();
  video_sink_t(const video_sink_t&) = delete;
  video_sink_t& operator=(const video_sink_t&) = delete;

  // Empty when the file is open (or none is wanted); else why it is not.
  const std::string& open_error() const { return open_error_; }

  // Writes a copy of bytes the caller keeps, after everything handed over before.
  void write(const std::uint8_t* data, std::size_t size);
  // Takes a nexa heap block (freed with mem_free once written, also when nothing is wanted).
  void hand_over(std::uint8_t* block, std::size_t size);
  // Writes what is pending and closes the file. False when a write or the close failed, which
  // is explained on standard error.
  bool finish();

 private:
  struct block_t {
    std::uint8_t* data;
    std::size_t size;
  };
  void write_pending();

  std::string path_;
  std::string open_error_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;  // the writing thread's own while it runs

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<block_t> pending_;
  std::size_t pending_bytes_ = 0;  // also counts the blocks being written
  bool closing_ = false;
  bool waiting_for_room_ = false;  // hand_over waits until pending blocks are written
  std::thread writer_;
};

}  // namespace cli
