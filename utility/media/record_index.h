#pragma once
// The seek index a recorder builds while it writes a version 3 recording: one entry each time
// a frame arrives kIndexIntervalMs or more after the frame that appended the previous entry,
// holding the offset of the most recent record from which playback can start.
#include <cstdint>
#include <vector>

namespace utility {

// Types as stored in a version 3 recording.
namespace stored_type {
inline constexpr std::uint32_t delta = 0;
inline constexpr std::uint32_t first_key = 1;  // the first key frame after delta frames
inline constexpr std::uint32_t key = 2;        // a later key frame of the same run
inline constexpr std::uint32_t other_5 = 5;
inline constexpr std::uint32_t other_6 = 6;
}  // namespace stored_type

// Maps a caller's frame type to the stored one; false for a type a recording does not take.
// key_seen carries the state from frame to frame (a delta frame clears it).
bool map_frame_type(std::int16_t input, bool& key_seen, std::uint32_t& stored);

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
