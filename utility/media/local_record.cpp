#include "utility/media/local_record.h"

#include <algorithm>
#include <cstring>

#include "utility/file_path.h"
#include "utility/media/record_salvage.h"
#include "utility/components.h"

namespace utility {

namespace {

// Copies a caller's text into a zero-filled field, without adding a terminator.
void copy_text(char (&field)[rkv::kTextFieldSize], const char (&text)[rkv::kTextFieldSize]) {
  const std::size_t n = strnlen(text, rkv::kTextFieldSize);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, n);
}

// Worked out in 64 bits: a length near 4 GiB must not wrap around to a small record.
std::uint64_t record_size(std::uint32_t length) {
  return std::uint64_t{rkv::kFrameHeadSizeV2} + length + rkv::padding_after_payload_v3(length);
}

}  // namespace

local_record_t::~local_record_t() {
  if (!open_) return;
  try {
    finalise();
  } catch (...) {
    // Out of memory while completing the file: the recording stays as a never-closed one,
    // which the converter still reads.
  }
}

std::int32_t local_record_t::open(const record_open_params& params) {
  std::lock_guard lock(mutex_);
  if (open_) return status::not_ready;

  // Every open starts a fresh recording: nothing of an earlier file carries over.
  head_ = {};
  std::memcpy(head_.magic, rkv::kMagicV3, sizeof rkv::kMagicV3);
  head_.head_size = static_cast<std::uint32_t>(rkv::kHeadSizeV3);
  head_.stream_param_1 = params.stream_params[0];
  head_.stream_param_2 = params.stream_params[1];
  head_.stream_param_3 = params.stream_params[2];
  head_.stream_param_4 = params.stream_params[3];
  head_.stream_param_5 = params.stream_params[4];
  head_.stream_param_6 = params.stream_params[5];
  head_.stream_param_7 = params.stream_params[6];
  head_.extra_value = params.extra_value;
  copy_text(head_.text_1, params.text_1);
  copy_text(head_.text_2, params.text_2);
  index_ = {};
  area_bytes_ = 0;
  key_seen_ = false;
  first_time_ = end_time_ = start_time_ = last_time_ = 0;
  first_pending_ = true;
  failed_ = false;

  path_.assign(params.path, strnlen(params.path, kRecordPathSize));
  if (!file_.open(path_.c_str())) return status::cannot_create;
  if (!file_.write(&head_, sizeof head_)) {
    file_.close();
    return status::cannot_create;
  }
  open_ = true;
  return status::ok;
}

std::uint32_t local_record_t::recorded_seconds() const {
  return static_cast<std::uint32_t>((end_time_ - first_time_) / 1000);
}

std::int32_t local_record_t::write_frame(const record_frame* frame, std::uint32_t* seconds) {
  std::lock_guard lock(mutex_);
  if (!open_) {
    if (seconds) *seconds = 0;
    return status::cannot_open;
  }
  if (!frame || !frame->payload || !seconds) return status::bad_argument;
  if (failed_) {
    *seconds = recorded_seconds();
    return status::cannot_create;
  }
  // A zero-length record would end every reader's walk, a length above 2 GiB reads as negative
  // to every reader (they take it as a signed 32-bit count), and an area beyond the reach of
  // the 32-bit index offsets would get wrong entries: all are refused before anything changes.
  if (frame->length == 0 || frame->length > kLongestPayload ||
      area_bytes_ + record_size(frame->length) > frame_area_limit_) {
    *seconds = recorded_seconds();
    return status::bad_argument;
  }

  std::uint32_t type = 0;
  if (!map_frame_type(frame->type, key_seen_, type)) {
    *seconds = recorded_seconds();
    return status::bad_argument;
  }
  const std::uint64_t ts = frame->timestamp;
  if (first_pending_) {
    first_pending_ = false;
    first_time_ = start_time_ = last_time_ = ts;
    head_.start_time = ts;
  }
  if (ts < start_time_) {
    *seconds = recorded_seconds();
    return status::bad_argument;
  }

  const std::uint64_t rel = ts - start_time_;
  const auto offset = static_cast<std::uint32_t>(area_bytes_);
  index_.remember(type, rel, offset);
  // Each new interval first hands the previous ones to the system: a process that dies
  // (a crash, a kill) loses at most the interval it was writing, and a repair of the file
  // finds everything before it.
  const bool interval_opened = index_.on_frame(ts, rel, offset);
  if ((interval_opened && !file_.flush()) || !write_record(type, rel, *frame)) {
    failed_ = true;
    *seconds = recorded_seconds();
    return status::cannot_create;
  }
  last_time_ = ts;
  // A frame that comes late (earlier than the latest, not earlier than the first) must not
  // pull the end back: readers stop at the end time and would lose the later frames.
  end_time_ = std::max(end_time_, first_time_ + (ts - start_time_));
  *seconds = recorded_seconds();
  return status::ok;
}

bool local_record_t::write_record(std::uint32_t type, std::uint64_t rel,
                                  const record_frame& frame) {
  static constexpr std::uint8_t kZeros[rkv::kPayloadAlignmentV3] = {};
  const rkv::VideoFrameHead_V2 head{type, rel, frame.length};
  const std::uint32_t padding = rkv::padding_after_payload_v3(frame.length);
  const bool written = file_.write(&head, sizeof head) &&
                       file_.write(frame.payload, frame.length) &&
                       (padding == 0 || file_.write(kZeros, padding));
  area_bytes_ += record_size(frame.length);
  return written;
}

std::int32_t local_record_t::set_params_a(std::uint32_t p1, std::uint32_t p2, std::uint32_t p3,
                                          std::uint32_t p4) {
  std::lock_guard lock(mutex_);
  if (!open_) return status::not_ready;
  head_.stream_param_1 = p1;
  head_.stream_param_2 = p2;
  head_.stream_param_3 = p3;
  head_.stream_param_4 = p4;
  return status::ok;
}

std::int32_t local_record_t::set_params_b(std::uint32_t p6, std::uint32_t p7, std::uint32_t p5) {
  std::lock_guard lock(mutex_);
  if (!open_) return status::not_ready;
  head_.stream_param_6 = p6;
  head_.stream_param_7 = p7;
  head_.stream_param_5 = p5;
  return status::ok;
}

std::int32_t local_record_t::close() {
  std::lock_guard lock(mutex_);
  if (!open_) return status::not_ready;
  return finalise();
}

std::int32_t local_record_t::finalise() {
  open_ = false;
  head_.start_time = first_time_;
  head_.end_time = end_time_;
  head_.duration_seconds = recorded_seconds();

  if (!failed_) {
    const auto& entries = index_.entries();
    const std::uint32_t index_bytes = index_.index_bytes();
    const bool written = (entries.empty() ||
                          file_.write(entries.data(), entries.size() * sizeof entries[0])) &&
                         file_.write(&index_bytes, sizeof index_bytes) && file_.seek(0, 0) &&
                         file_.write(&head_, sizeof head_);
    if (file_.close() && written) return status::ok;
  } else {
    file_.close();
  }
  // Some bytes did not reach the disk: keep what did as a complete recording.
  salvage_recording(path_from_narrow(path_.c_str()), head_, index_, first_time_);
  return status::cannot_create;
}

}  // namespace utility
