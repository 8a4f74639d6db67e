#include <cmath>
#include <cstring>

#include "rkv/format.h"
#include "rkv/record_walk.h"
#include "utility/media/playback_manage_versions.h"
#include "utility/components.h"

namespace utility {
namespace {

bool playable(std::uint32_t type) {
  return type != rkv::frame_code::forward_only && rkv::player_takes(3, type);
}
// Type 9 records are read going forward only.
bool valid_forward(std::uint32_t type) { return rkv::player_takes(3, type); }


const record_rules_t rules{rkv::layout_of(3), rkv::kPayloadAlignmentV3, &valid_forward, &playable,
                           &rkv::reported_type_v3, &playable};

}  // namespace

playback_manage_v3_t::playback_manage_v3_t() : frame_reader_t(rules) {}

std::int32_t playback_manage_v3_t::open(const char* path, playback_file_info* info) {
  rkv::RkVideoFileHead_V3 head;
  if (const std::int32_t failed = open_common(path, info, 3, &head, sizeof head)) return failed;
  // A recording that was never closed has no times (and no index). One of a single picture
  // has its end at its start: it is a recording of length 0, and it plays that picture.
  const bool never_closed = head.start_time == 0 && head.end_time == 0;
  if (never_closed || head.end_time < head.start_time) return fail_open(status::not_a_recording);
  duration_ = head.end_time - head.start_time;
  info->duration = duration_;

  std::uint32_t index_bytes = 0;
  std::size_t count = 0;
  file_.seek(0, file_size_ - static_cast<std::int64_t>(rkv::kIndexTrailerSize));
  if (!file_.read(&index_bytes, sizeof index_bytes, count) || count != sizeof index_bytes) {
    return fail_open(status::short_read);
  }
  // Checked before anything is allocated for it: the count comes from the file, and a size
  // that is no whole number of entries is no index.
  const std::int64_t index_start = rkv::index_start_v3(index_bytes, file_size_);
  if (index_start < data_start_) return fail_open(status::not_a_recording);
  const std::int64_t index_area = file_size_ - index_start;
  index_.assign(index_bytes / sizeof(std::uint32_t), 0);
  file_.seek(0, file_size_ - index_area);
  const std::size_t table_bytes = index_.size() * sizeof(std::uint32_t);
  if (table_bytes != 0 &&
      (!file_.read(index_.data(), table_bytes, count) || count != table_bytes)) {
    return fail_open(status::short_read);
  }
  data_length_ -= index_area;
  // The recorder stores times from the first frame on; some writers store them on the
  // header's clock. A first record at or after the start time tells the second kind.
  raw_head_t first;
  if (head.start_time != 0 && data_length_ >= static_cast<std::int64_t>(rkv::kFrameHeadSizeV2) &&
      read_head_at(data_start_, first) && first.time >= head.start_time) {
    time_origin_ = head.start_time;
  }
  return finish_open();
}

bool playback_manage_v3_t::read_next(playback_frame_info_* record, bool with_payload) {
  // The frame at the recording's end time is its last one; anything after it is not part of
  // the recording.
  return next_record(record, with_payload, &duration_);
}

bool playback_manage_v3_t::seek_percent(double percent) {
  if (!valid_percent(percent)) return false;
  std::int64_t entry = 0;  // a recording without seek points starts over at its first record
  if (!index_.empty()) {
    const auto target =
        static_cast<std::uint64_t>(std::trunc(static_cast<double>(duration_) * percent / 100.0));
    std::uint64_t k = target / rkv::kIndexIntervalMs;
    if (k >= index_.size()) k = index_.size() - 1;
    entry = index_[static_cast<std::size_t>(k)];
    // An entry outside the frame records cannot be a record start: take the first record.
    if (entry >= file_size_ || data_start_ + entry >= data_start_ + data_length_) entry = 0;
  }
  window_.fill(data_start_ + entry);
  align_to_frame();
  return true;
}

}  // namespace utility
