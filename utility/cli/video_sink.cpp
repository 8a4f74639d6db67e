#include "utility/cli/video_sink.h"

#include <filesystem>
#include <system_error>

#include <nexa/memory.h>

#include "utility/cli/output.h"

namespace cli {

video_sink_t::video_sink_t(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(path_), error)) {
    open_error_ = path_ + ": exists already; write the video into a new file";
    return;
  }
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) {
    open_error_ = path_ + ": cannot create it";
    return;
  }
  writer_ = std::thread([this] { write_pending(); });
}

video_sink_t::~video_sink_t() { finish(); }

void video_sink_t::write(const std::uint8_t* data, std::size_t size) {
  if (!file_ || size == 0) return;
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return pending_.empty() && !writing_; });
  write_now(data, size);
}

void video_sink_t::hand_over(std::uint8_t* block, std::size_t size) {
  if (!file_ || size == 0) {
    mem_free(block);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    // A block larger than the limit still goes once nothing else waits.
    changed_.wait(hold, [&] { return pending_bytes_ == 0 || pending_bytes_ + size <= kPendingBytes; });
    pending_.push_back({block, size});
    pending_bytes_ += size;
  }
  changed_.notify_all();
}

void video_sink_t::write_pending() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return closing_ || !pending_.empty(); });
    if (pending_.empty()) return;  // closing, and everything written
    const block_t block = pending_.front();
    pending_.pop_front();
    writing_ = true;
    hold.unlock();
    write_now(block.data, block.size);
    mem_free(block.data);
    hold.lock();
    writing_ = false;
    pending_bytes_ -= block.size;
    changed_.notify_all();
  }
}

void video_sink_t::write_now(const std::uint8_t* data, std::size_t size) {
  // After a failed write the rest is not written: the file could only hold a gap.
  if (!failed_ && std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

bool video_sink_t::finish() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  if (file_) {
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) fail(path_ + ": cannot write the video (disk full?)");
  }
  return !failed_;
}

}  // namespace cli
