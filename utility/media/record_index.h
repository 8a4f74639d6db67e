#pragma once
// The seek index a recorder builds while it writes a version 3 recording: one entry each time
// a frame arrives kIndexIntervalMs or more after the frame that appended the previous entry,
// holding the offset of the most recent record from which playback can start.
#include <cstdint>
#include <vector>

#include "rkv/frame_types.h"

namespace utility {

namespace stored_type = rkv::stored_type;
using rkv::map_frame_type;

class record_index_t {
 public:
  // Notes a record about to be written (offsets count from the end of the header).
  void remember(std::uint32_t type, std::uint64_t rel, std::uint32_t offset);
  // Appends an entry when the frame at ts (rel after the start) opens a new interval; the
  // frame's own record lies at offset. True when an entry was appended.
  bool on_frame(std::uint64_t ts, std::uint64_t rel, std::uint32_t offset);

  const std::vector<std::uint32_t>& entries() const { return entries_; }
  std::uint32_t index_bytes() const { return static_cast<std::uint32_t>(4 * entries_.size()); }
  // Offset of the record of the frame that appended entry k.
  std::uint32_t appended_by(std::size_t k) const { return appended_by_[k]; }
  // Drops the entries from k on (a recording cut short keeps only those before its end).
  void keep_first(std::size_t k);

 private:
  struct remembered_t {
    std::uint64_t rel = 0;
    std::uint32_t offset = 0;
  };

  remembered_t last_key_;
  std::uint64_t last_delta_rel_ = 0;
  remembered_t last_other_;
  std::uint64_t last_index_ts_ = 0;
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> appended_by_;
};

}  // namespace utility
