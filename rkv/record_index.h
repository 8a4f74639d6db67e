#pragma once
// The seek index of a version 3 recording as its recorder builds it while writing (and as a
// repair builds it anew from the frames that survived): one entry each time a frame arrives
// kIndexIntervalMs or more after the frame that appended the previous entry, holding the offset
// of the most recent record from which playback can start.
#include <cstdint>
#include <vector>

#include "rkv/format.h"

namespace rkv {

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

// Definitions inline: the recorder in the plug-in and the repair in utility-cli (which links no
// plug-in code) build the index by this one rule.

inline void record_index_t::remember(std::uint32_t type, std::uint64_t rel, std::uint32_t offset) {
  switch (type) {
    case frame_code::key_picture:
      last_key_ = {rel, offset};
      break;
    case frame_code::picture:
      last_delta_rel_ = rel;
      break;
    case frame_code::other_5:
    case frame_code::other_6:
      last_other_ = {rel, offset};
      break;
    default:  // later key frames of a run are not seek points of their own
      break;
  }
}

inline bool record_index_t::on_frame(std::uint64_t ts, std::uint64_t rel, std::uint32_t offset) {
  // The first frame always opens the first interval, also when the caller's clock starts
  // below one interval (its timestamps may count from any epoch).
  // A frame that comes late (stamped before the one that appended the latest entry, as
  // presentation times of B-frame streams are) opens no interval: its gap would wrap around.
  if (!entries_.empty() && ts < last_index_ts_) return false;
  const std::uint64_t gap = ts - last_index_ts_;
  if (!entries_.empty() && gap < kIndexIntervalMs) return false;
  // A remembered record was written since the previous entry when it lies within the gap.
  // Records never set (or forgotten) have time 0, which counts while the gap reaches back to
  // the start of the recording.
  auto since_previous = [&](std::uint64_t remembered_rel) { return rel - remembered_rel <= gap; };
  std::uint32_t entry;
  if (since_previous(last_key_.rel)) {
    entry = last_key_.offset;
  } else if (since_previous(last_delta_rel_)) {
    // A delta frame cannot start playback: point back to the key frame it depends on.
    entry = last_key_.offset;
  } else if (since_previous(last_other_.rel)) {
    entry = last_other_.offset;
    last_key_ = {};
    last_delta_rel_ = 0;
  } else {
    entry = 0;
    last_key_ = {};
    last_delta_rel_ = 0;
    last_other_ = {};
  }
  entries_.push_back(entry);
  appended_by_.push_back(offset);
  last_index_ts_ = ts;
  return true;
}

inline void record_index_t::keep_first(std::size_t k) {
  if (k < entries_.size()) {
    entries_.resize(k);
    appended_by_.resize(k);
  }
}

}  // namespace rkv
