#pragma once
// The readers of the three recording versions.
#include <cstdint>
#include <vector>

#include "utility/media/frame_reader.h"

namespace utility {

class playback_manage_v1_t : public frame_reader_t {
 public:
  playback_manage_v1_t();
  std::int32_t open(const char* path, playback_file_info* info) override;
  bool seek_percent(double percent) override;
  bool align_to_frame() override;
};

class playback_manage_v2_t : public frame_reader_t {
 public:
  playback_manage_v2_t();
  std::int32_t open(const char* path, playback_file_info* info) override;
  bool seek_percent(double percent) override;
  bool align_to_frame() override;
};

// Keeps the base align_to_frame, which does nothing: the index points at record starts.
class playback_manage_v3_t : public frame_reader_t {
 public:
  playback_manage_v3_t();
  std::int32_t open(const char* path, playback_file_info* info) override;
  bool seek_percent(double percent) override;
  bool read_next(playback_frame_info_* record, bool with_payload) override;

 private:
  std::uint64_t duration_ = 0;
  std::vector<std::uint32_t> index_;  // offsets counted from the end of the header
};

}  // namespace utility
