#include "utility/media/read_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace utility {

void read_window_t::set_data_area(CFileReader* file, std::int64_t start, std::int64_t end) {
  file_ = file;
  data_start_ = start;
  data_end_ = std::max(start, end);
}

void read_window_t::release() {
  buffer_.reset();
  earlier_ = half_t{};
  later_ = half_t{};
}

bool read_window_t::load(half_t& half, std::int64_t start, std::int64_t end) {
  half.start = start;
  half.end = start;  // empty until the bytes are in
  if (end <= start) return true;
  const auto n = static_cast<std::size_t>(end - start);
  std::size_t count = 0;
  file_->seek(0, start);
  if (!file_->read(half.bytes, n, count) || count != n) return false;  // the file shrank
  half.end = end;
  return true;
}

bool read_window_t::load_pair(std::int64_t start) {
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(2 * kHalfSize);
    earlier_.bytes = buffer_.get();
    later_.bytes = buffer_.get() + kHalfSize;
  }
  const std::int64_t middle = std::min(start + kHalfSize, data_end_);
  const std::int64_t end = std::min(middle + kHalfSize, data_end_);
  if (!load(earlier_, start, middle) || !load(later_, middle, end)) {
    collapse();
    return false;
  }
  return true;
}

bool read_window_t::fill(std::int64_t p) {
  if (!file_ || p < data_start_ || p > data_end_) return false;
  // At the very end there is nothing after p to show: show what comes before it instead, so
  // that a backward search from there starts with a loaded window.
  const std::int64_t start = p == data_end_ ? std::max(data_start_, p - kHalfSize) : p;
  position_ = p;
  return load_pair(start);
}

bool read_window_t::load_forward() {
  const std::int64_t start = later_.end;
  if (!buffer_ || start >= data_end_) return false;
  const std::int64_t end = std::min(start + kHalfSize, data_end_);
  // The earlier half's buffer takes the next range; the halves swap roles.
  if (!load(earlier_, start, end)) {
    collapse();
    return false;
  }
  std::swap(earlier_, later_);
  return true;
}

bool read_window_t::load_backward() {
  const std::int64_t end = earlier_.start;
  if (!buffer_ || end <= data_start_) return false;
  const std::int64_t start = std::max(data_start_, end - kHalfSize);
  if (!load(later_, start, end)) {
    collapse();
    return false;
  }
  std::swap(earlier_, later_);
  return true;
}

void read_window_t::collapse() {
  earlier_.start = earlier_.end = later_.start = later_.end = position_;
}

bool read_window_t::reach(std::int64_t target) {
  // Far jumps reload the window around the target instead of reading everything between.
  // Forward, the window starts at the target; backward (and at the very end), it ends there,
  // which is where a backward search goes on. An empty earlier half (after a read straight
  // from the file) has nothing to extend backward: the pair is loaded around the target.
  if (target < earlier_.start &&
      (earlier_.start == earlier_.end || target < earlier_.start - kHalfSize)) {
    return load_pair(std::max(data_start_, target - kHalfSize));
  }
  if (target > later_.end + kHalfSize) {
    return load_pair(target < data_end_ ? target : std::max(data_start_, target - kHalfSize));
  }
  while (target > later_.end) {
    if (!load_forward()) return false;
  }
  while (target < earlier_.start) {
    if (!load_backward()) return false;
  }
  return true;
}

bool read_window_t::move(std::int64_t distance) {
  if (!buffer_) return false;
  const std::int64_t target = position_ + distance;
  if (target < data_start_ || target > data_end_) return false;
  // Only a load can fail here, and a failed load leaves an empty window at the old position.
  if (!reach(target)) return false;
  position_ = target;
  return true;
}

void read_window_t::copy_out(std::uint8_t* destination, std::int64_t from, std::size_t n) const {
  while (n > 0) {
    const half_t& half = from < earlier_.end ? earlier_ : later_;
    const auto available = static_cast<std::size_t>(half.end - from);
    const std::size_t part = std::min(n, available);
    std::memcpy(destination, half.bytes + (from - half.start), part);
    destination += part;
    from += static_cast<std::int64_t>(part);
    n -= part;
  }
}

bool read_window_t::read(void* destination, std::size_t n) {
  if (!buffer_) return false;
  if (static_cast<std::int64_t>(n) > data_end_ - position_) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  while (n > 0) {
    if (position_ >= later_.end && n >= kDirectRead) return read_direct(out, n);
    if (position_ >= later_.end && !load_forward()) return false;
    const std::int64_t available = later_.end - position_;
    const std::size_t part = std::min(n, static_cast<std::size_t>(available));
    copy_out(out, position_, part);
    out += part;
    position_ += static_cast<std::int64_t>(part);
    n -= part;
  }
  return true;
}

bool read_window_t::read_direct(std::uint8_t* destination, std::size_t n) {
  std::size_t count = 0;
  file_->seek(0, position_);
  const bool whole = file_->read(destination, n, count) && count == n;
  if (whole) position_ += static_cast<std::int64_t>(n);
  // Either way the loaded ranges lie behind: the next move loads afresh from the position.
  collapse();
  return whole;
}

bool read_window_t::peek(void* destination, std::size_t n, std::int64_t distance) {
  if (!move(distance)) return false;
  if (static_cast<std::int64_t>(n) > data_end_ - position_) return false;
  if (position_ + static_cast<std::int64_t>(n) > later_.end) {
    // Only a position in the later half can have the next range loaded behind it.
    if (position_ < later_.start || !load_forward()) return false;
  }
  copy_out(static_cast<std::uint8_t*>(destination), position_, n);
  return true;
}

}  // namespace utility
