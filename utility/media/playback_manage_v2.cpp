/*
 * Opens version 2 recordings the way version 1 does. The difference is that the header holds start
 * and end as numbers, so the duration is their difference when the end is later. Otherwise it
 * falls back to the stored seconds times 1000, then to a record scan, and fails as not a recording
 * when all give 0.
 */
#include "rkv/format.h"
#include "rkv/record_walk.h"
#include "utility/media/playback_manage_versions.h"
#include "utility/components.h"

namespace utility {
namespace {

bool valid_type(std::uint32_t type) { return rkv::player_takes(2, type); }
std::int32_t same_type(std::uint32_t type) { return static_cast<std::int32_t>(type); }

const record_rules_t rules{rkv::layout_of(2), 1, &valid_type, &valid_type,
                           &same_type, &valid_type};

}  // namespace

playback_manage_v2_t::playback_manage_v2_t() : frame_reader_t(rules) {}

std::int32_t playback_manage_v2_t::open(const char* path, playback_file_info* info) {
  rkv::RkVideoFileHead_V2 head;
  if (const std::int32_t failed = open_common(path, info, 2, &head, sizeof head)) return failed;
  apply_end_trailer();
  // For example, start 1000 and end 6000 give 5000. An end equal to or before the start gives 0
  // instead of wrapping the unsigned difference.
  std::uint64_t duration = head.end_time > head.start_time ? head.end_time - head.start_time : 0;
  if (duration == 0) duration = static_cast<std::uint32_t>(head.duration_seconds * 1000u);
  if (duration == 0 && !scan_duration(duration)) return fail_open(status::not_a_recording);
  info->duration = duration;
  return finish_open();
}

bool playback_manage_v2_t::seek_percent(double percent) { return seek_by_proportion(percent); }

bool playback_manage_v2_t::align_to_frame() { return align_on_video_pair(); }

}  // namespace utility
