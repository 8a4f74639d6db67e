/*
 * Opens version 1 recordings through the shared frame reader and settles their duration. The rules
 * table gives frame_reader_t this version's layout, an alignment of 1 and the type checks it uses
 * while walking records. open reads the header through open_common and applies the end trailer. It
 * then takes the duration from the header's start and end time texts, falls back to the stored
 * seconds and then to a scan of the records, and fails as not a recording when all three give 0.
 */
#include <cstring>
#include <regex>
#include <string>

#include <nexa/types/times.h>

#include "rkv/format.h"
#include "rkv/record_walk.h"
#include "utility/media/playback_manage_versions.h"
#include "utility/components.h"

namespace utility {
namespace {

bool valid_type(std::uint32_t type) { return rkv::player_takes(1, type); }
std::int32_t same_type(std::uint32_t type) { return static_cast<std::int32_t>(type); }
bool first_frame_type(std::uint32_t type) {
  return type <= rkv::frame_code::key_picture_again || type == rkv::frame_code::forward_only;
}

const record_rules_t rules{rkv::layout_of(1), 1, &valid_type, &valid_type,
                           &same_type, &first_frame_type};

// A time text of the header in seconds, or -1 when it is empty, malformed or not a time.
std::int64_t time_text_seconds(const char (&field)[rkv::kTimeTextSize]) {
  static const std::regex pattern(
      R"(\d{4}-(\d{2}|\d{1})-(\d{2}|\d{1})\s(\d{2}|\d{1}):(\d{2}|\d{1}):(\d{2}|\d{1}))");
  const std::string text(field, strnlen(field, sizeof field));
  if (text.empty() || !std::regex_match(text, pattern)) return -1;
  return nexa::times::parse_time(text.c_str());
}

std::uint64_t duration_from_texts(const rkv::RkVideoFileHead_V1& head) {
  const std::int64_t start = time_text_seconds(head.start_time);
  const std::int64_t end = time_text_seconds(head.end_time);
  // Any bad text or an end not after the start gives 0, so open falls back to the stored seconds.
  if (start < 0 || end < 0 || end <= start) return 0;
  // For example, start 2020-1-1 10:00:00 and end 2020-1-1 10:00:05 give 5 seconds, or 5000.
  return static_cast<std::uint64_t>(end - start) * 1000;
}

}  // namespace

playback_manage_v1_t::playback_manage_v1_t() : frame_reader_t(rules) {}

std::int32_t playback_manage_v1_t::open(const char* path, playback_file_info* info) {
  rkv::RkVideoFileHead_V1 head;
  if (const std::int32_t failed = open_common(path, info, 1, &head, sizeof head)) return failed;
  apply_end_trailer();
  std::uint64_t duration = duration_from_texts(head);
  // Whole seconds times 1000 in 32 bits, as the field has always been read.
  if (duration == 0) duration = static_cast<std::uint32_t>(head.duration_seconds * 1000u);
  // Only reached when both the texts and the stored seconds give 0. The scan must then find a
  // duration, or open fails.
  if (duration == 0 && !scan_duration(duration)) return fail_open(status::not_a_recording);
  info->duration = duration;
  return finish_open();
}

bool playback_manage_v1_t::seek_percent(double percent) { return seek_by_proportion(percent); }

bool playback_manage_v1_t::align_to_frame() { return align_on_video_pair(); }

}  // namespace utility
