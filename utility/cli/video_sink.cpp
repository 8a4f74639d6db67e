#include "utility/cli/video_sink.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nexa/memory.h>

#include "platform/files.h"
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
  auto* copy = static_cast<std::uint8_t*>(mem_alloc(size));
  if (!copy) {
    // Without room for the copy the file would only get a gap: the run fails at the end.
    std::lock_guard<std::mutex> hold(lock_);
    pending_.push_back({nullptr, 0});
    changed_.notify_all();
    return;
  }
  std::memcpy(copy, data, size);
  hand_over(copy, size);
}

void video_sink_t::hand_over(std::uint8_t* block, std::size_t size) {
  if (!file_ || size == 0) {
    mem_free(block);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    // A block larger than the limit still goes once nothing else waits. While this waits for
    // room, the writer writes what is pending however little it is, or neither would go on.
    if (pending_bytes_ != 0 && pending_bytes_ + size > kPendingBytes) {
      waiting_for_room_ = true;
      changed_.notify_all();
      changed_.wait(hold, [&] { return pending_bytes_ == 0 || pending_bytes_ + size <= kPendingBytes; });
      waiting_for_room_ = false;
    }
    pending_.push_back({block, size});
    pending_bytes_ += size;
    // The writer waits for a whole gathering: waking it for every frame of a few KiB would cost
    // two thread switches a frame, more than writing the frame.
    if (pending_bytes_ < kGatherBytes) return;
  }
  changed_.notify_all();
}

void video_sink_t::write_pending() {
  std::vector<block_t> batch;
  std::vector<platform::ByteRange> ranges;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] {
      return closing_ || pending_bytes_ >= kGatherBytes || (waiting_for_room_ && !pending_.empty());
    });
    if (pending_.empty()) return;  // closing, and everything written
    std::size_t batch_bytes = 0;
    while (!pending_.empty() && (batch.empty() || batch_bytes < kGatherBytes)) {
      batch.push_back(pending_.front());
      batch_bytes += pending_.front().size;
      pending_.pop_front();
    }
    hold.unlock();

    ranges.clear();
    for (const block_t& block : batch) {
      if (!block.data) failed_ = true;  // a copy that could not be made
      ranges.push_back({block.data, block.size});
    }
    // After a failed write the rest is not written: the file could only hold a gap.
    if (!failed_ && !platform::write_ranges(file_, ranges.data(), ranges.size())) failed_ = true;
    for (const block_t& block : batch) mem_free(block.data);
    batch.clear();

    hold.lock();
    pending_bytes_ -= batch_bytes;
    changed_.notify_all();
  }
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
