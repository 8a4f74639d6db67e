#pragma once
// What the three reader versions share: the common steps of open, and the walk over frame
// records through the read window, set for a version by its record rules.
#include <cstddef>
#include <cstdint>

#include "rkv/record_walk.h"
#include "utility/media/playback_manage.h"

namespace utility {

// How one version lays out and judges its frame records.
struct record_rules_t {
  rkv::layout_t layout;       // record header size and padding
  std::int64_t search_step;   // bytes per step of a marker search: 1, or 4 for padded records
  bool (*valid_forward)(std::uint32_t type);
  bool (*valid_backward)(std::uint32_t type);
  std::int32_t (*reported_type)(std::uint32_t type);
  bool (*counts_as_first)(std::uint32_t type);  // may give the first-frame time
};

// A frame record header as stored, whatever its version.
using raw_head_t = rkv::frame_head_t;

class frame_reader_t : public playback_manage_t {
 public:
  void close() override;
  bool read_next(playback_frame_info_* record, bool with_payload) override;
  bool read_prev(playback_frame_info_* record, bool with_payload) override;
  std::uint64_t first_frame_time() override;

 protected:
  explicit frame_reader_t(const record_rules_t& rules) : rules_(rules) {}

  // The common steps of open up to the version's own: 0, or the status to return (the file is
  // closed then). header receives header_size bytes; info gets version, values and texts.
  std::int32_t open_common(const char* path, playback_file_info* info, int version,
                           void* header, std::size_t header_size);
  // The last step of every open: the window at the data start.
  std::int32_t finish_open();
  std::int32_t fail_open(std::int32_t status);

  // Versions 1 and 2.
  void apply_end_trailer();
  // Last record's time minus first record's time; false when no such pair is found.
  bool scan_duration(std::uint64_t& duration);
  bool seek_by_proportion(double percent);
  // Back to the last record of a picture (codes 0 to 2, 32 to 34) that another picture's
  // record follows.
  bool align_on_video_pair();

  // Frame reading; a limit makes records at or after that time end the reading.
  bool next_record(playback_frame_info_* record, bool with_payload, const std::uint64_t* limit);

  raw_head_t decode(const std::uint8_t* bytes) const;
  // Reads the record header at a file offset; false when it is not there whole.
  bool read_head_at(std::int64_t offset, raw_head_t& head);
  std::int64_t payload_size(std::uint32_t length) const;

  static bool valid_percent(double percent) { return percent >= 0.0 && percent <= 100.0; }

  // Subtracted from every record time read: a recording whose frame times are on its header's
  // clock (absolute) gets times from its start on, as the recorder writes them.
  std::uint64_t time_origin_ = 0;

 private:
  // Moves back step by step until the 4 bytes at the position are the marker.
  bool search_marker_backward();
  // From just after a header, forward to the next marker, then back to the header before it.
  bool resync_forward();
  bool take_payload(playback_frame_info_* record, bool with_payload, std::int64_t size);
  bool read_file_at(std::int64_t offset, void* buffer, std::size_t n);

  const record_rules_t& rules_;
  // How many records the search for the first-frame time looks at, at most.
  static constexpr int kFirstFrameSearch = 4096;
  bool has_first_frame_ = false;
  std::uint64_t found_first_time_ = 0;
};

bool is_marker(const std::uint8_t* bytes);

}  // namespace utility
