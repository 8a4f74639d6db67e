#pragma once
// The readers' view of a recording's frame area: two adjacent 256 KiB ranges of the file in one
// 512 KiB buffer, and a position in them. Moving past either end loads the next range into the
// half that is furthest away, so reading forward and stepping backward both touch the file once
// per 256 KiB. The position never leaves the data area: a move or read that would is refused and
// leaves the position where it was, and nothing is ever read beyond the data area's end.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "utility/file_reader.h"

namespace utility {

class read_window_t {
 public:
  // Small enough for the whole buffer to stay in the processor's cache between the system's copy
  // into it and the copy of a payload out of it: with 1 MiB halves both copies went through main
  // memory, and reading forward ran at 0.73 of plain reads of the file instead of 0.94.
  static constexpr std::int64_t kHalfSize = 0x40000;
  // A read that goes on past the loaded ranges by at least this much is read from the file
  // straight into its destination (one copy instead of two).
  static constexpr std::size_t kDirectRead = 64 * 1024;

  // The area [start, end) of the file that the window may show.
  void set_data_area(CFileReader* file, std::int64_t start, std::int64_t end);

  // Loads the window at file offset p and puts the position there. False when p lies outside
  // the data area (nothing changes then) or when the file gives less than it did at open
  // (the window is then empty and later reads fail).
  bool fill(std::int64_t p);
  bool move(std::int64_t distance);
  // Copies n bytes at the position and advances past them.
  bool read(void* destination, std::size_t n);
  // Moves by distance, then copies n bytes from there without advancing. A failed move leaves
  // the position unchanged; a failed copy leaves it at the moved-to place.
  bool peek(void* destination, std::size_t n, std::int64_t distance);

  std::int64_t offset() const { return position_; }
  std::int64_t data_start() const { return data_start_; }
  std::int64_t data_end() const { return data_end_; }
  bool loaded() const { return buffer_ != nullptr; }
  void release();

 private:
  struct half_t {
    std::uint8_t* bytes = nullptr;
    std::int64_t start = 0;  // file offset of bytes[0]
    std::int64_t end = 0;    // one past the last loaded byte
  };

  bool load(half_t& half, std::int64_t start, std::int64_t end);
  bool load_pair(std::int64_t start);
  bool load_forward();
  bool load_backward();
  // Makes the byte at the position (forward) or the one before it (backward) part of the window.
  bool reach(std::int64_t target);
  // After a failed load: an empty window at the position, which later moves load afresh.
  void collapse();
  void copy_out(std::uint8_t* destination, std::int64_t from, std::size_t n) const;
  bool read_direct(std::uint8_t* destination, std::size_t n);

  CFileReader* file_ = nullptr;
  std::int64_t data_start_ = 0;
  std::int64_t data_end_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
  half_t earlier_;
  half_t later_;  // starts where earlier_ ends
  std::int64_t position_ = 0;
};

}  // namespace utility
