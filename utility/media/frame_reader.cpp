#include "utility/media/frame_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <nexa/memory.h>

#include "rkv/end_trailer.h"
#include "rkv/format.h"
#include "utility/components.h"

namespace utility {

bool is_marker(const std::uint8_t* bytes) {
  return std::memcmp(bytes, rkv::kStartCode, sizeof rkv::kStartCode) == 0;
}

namespace {

// Up to 68 bytes of a text field, up to its terminator; no terminator is written.
void copy_text(char* destination, const char* field) {
  const std::size_t n = strnlen(field, rkv::kTextFieldSize);
  std::memcpy(destination, field, n);
}

template <class Head>
void report_header(playback_file_info* info, int version, const Head& head) {
  info->version = version;
  const std::uint32_t values[7] = {head.stream_param_1, head.stream_param_3, head.stream_param_4,
                                   head.stream_param_2, head.stream_param_5, head.stream_param_6,
                                   head.stream_param_7};
  for (int k = 0; k < 7; ++k) info->values[k] = static_cast<std::int32_t>(values[k]);
  copy_text(info->first_text, head.text_2);
  copy_text(info->second_text, head.text_1);
}

}  // namespace

raw_head_t frame_reader_t::decode(const std::uint8_t* bytes) const {
  raw_head_t head = rkv::decode_frame_head(rules_.layout, bytes);
  // Times on the header's clock count from the start time (a time before it, from 0).
  if (time_origin_ != 0) head.time = head.time > time_origin_ ? head.time - time_origin_ : 0;
  return head;
}

std::int64_t frame_reader_t::payload_size(std::uint32_t length) const {
  return static_cast<std::int64_t>(rkv::payload_span(rules_.layout, length));
}

std::int32_t frame_reader_t::fail_open(std::int32_t status) {
  file_.close();
  return status;
}

std::int32_t frame_reader_t::open_common(const char* path, playback_file_info* info, int version,
                                         void* header, std::size_t header_size) {
  first_time_open_ = true;
  if (!path || !info) return status::bad_argument;
  if (!file_.open(path)) return status::cannot_open;
  file_size_ = file_.size();
  if (file_size_ == 0) return fail_open(status::not_a_recording);
  std::memset(header, 0, header_size);
  std::size_t count = 0;
  if (!file_.read(header, header_size, count) || count != header_size) {
    return fail_open(status::short_read);
  }
  data_start_ = static_cast<std::int64_t>(header_size);
  data_length_ = file_size_ - data_start_;
  if (data_length_ <= 0) return fail_open(status::not_a_recording);
  if (version == 1) {
    report_header(info, version, *static_cast<const rkv::RkVideoFileHead_V1*>(header));
  } else {
    report_header(info, version, *static_cast<const rkv::RkVideoFileHeadV2Layout*>(header));
  }
  return status::ok;
}

std::int32_t frame_reader_t::finish_open() {
  window_.set_data_area(&file_, data_start_, data_start_ + data_length_);
  window_.fill(data_start_);
  // The first-frame time is that of the first record that counts, also when records of other
  // kinds (audio, say) come before it: their times are on the same clock, and a recording
  // whose first record is audio would otherwise keep its times absolute.
  playback_frame_info_ record{};
  for (int k = 0; k < kFirstFrameSearch && next_record(&record, false, nullptr); ++k) {
    if (rules_.counts_as_first(static_cast<std::uint32_t>(record.type))) {
      has_first_frame_ = true;
      found_first_time_ = record.time;
      break;
    }
  }
  window_.fill(data_start_);
  last_record_start_ = -1;
  return status::ok;
}

void frame_reader_t::close() {
  file_.close();
  window_.release();
}

bool frame_reader_t::read_file_at(std::int64_t offset, void* buffer, std::size_t n) {
  if (offset < 0 || offset + static_cast<std::int64_t>(n) > file_size_) return false;
  file_.seek(0, offset);
  std::size_t count = 0;
  return file_.read(buffer, n, count) && count == n;
}

bool frame_reader_t::read_head_at(std::int64_t offset, raw_head_t& head) {
  std::uint8_t bytes[16];
  if (!read_file_at(offset, bytes, rules_.layout.frame_head_size)) return false;
  head = decode(bytes);
  return true;
}

void frame_reader_t::apply_end_trailer() {
  std::uint8_t trailer[rkv::kEndTrailerSize];
  const bool read = file_size_ >= data_start_ + static_cast<std::int64_t>(rkv::kEndTrailerSize) &&
                    read_file_at(file_size_ - static_cast<std::int64_t>(rkv::kEndTrailerSize), trailer, sizeof trailer);
  data_length_ = rkv::frames_end_v1_v2(read ? trailer : nullptr, file_size_, data_start_) - data_start_;
}

bool frame_reader_t::scan_duration(std::uint64_t& duration) {
  const std::size_t h = rules_.layout.frame_head_size;
  const std::int64_t data_end = data_start_ + data_length_;
  std::uint8_t head[16];
  if (data_end - data_start_ < static_cast<std::int64_t>(h) ||
      !read_file_at(data_start_, head, h)) {
    return false;
  }
  const raw_head_t first = decode(head);

  // Backward from the end of the frames, a chunk at a time, for the last marker that has room
  // for a record header before it.
  constexpr std::int64_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunk) + 3);
  std::int64_t end = data_end;  // bytes before end are still to be searched
  while (end - data_start_ >= static_cast<std::int64_t>(h) + 4) {
    const std::int64_t lowest = data_start_ + static_cast<std::int64_t>(h);  // first marker spot
    const std::int64_t start = std::max(lowest, end - kChunk - 3);
    const auto n = static_cast<std::size_t>(end - start);
    if (!read_file_at(start, chunk.data(), n)) return false;
    for (std::size_t i = n - 4 + 1; i-- > 0;) {
      if (!is_marker(chunk.data() + i)) continue;
      const std::int64_t marker = start + static_cast<std::int64_t>(i);
      if (!read_file_at(marker - static_cast<std::int64_t>(h), head, h)) return false;
      const raw_head_t last = decode(head);
      // A last time before the first is no length at all, not a wrapped-around huge one.
      if (last.time < first.time) return false;
      duration = last.time - first.time;
      return true;
    }
    if (start == lowest) break;
    end = start + 3;  // a marker may straddle the chunk border
  }
  return false;
}

bool frame_reader_t::search_marker_backward() {
  std::uint8_t bytes[4];
  for (;;) {
    if (!window_.move(-rules_.search_step)) return false;
    if (window_.data_end() - window_.offset() < 4) continue;
    if (!window_.peek(bytes, 4, 0)) return false;
    if (is_marker(bytes)) return true;
  }
}

bool frame_reader_t::resync_forward() {
  std::uint8_t bytes[4];
  for (;;) {
    if (!window_.peek(bytes, 4, rules_.search_step)) return false;
    if (is_marker(bytes)) return window_.move(-static_cast<std::int64_t>(rules_.layout.frame_head_size));
  }
}

bool frame_reader_t::take_payload(playback_frame_info_* record, bool with_payload,
                                  std::int64_t size) {
  if (!with_payload) return window_.move(size);
  auto* block = static_cast<std::uint8_t*>(mem_alloc(static_cast<std::size_t>(size)));
  if (!block) return false;
  if (!window_.read(block, static_cast<std::size_t>(size))) {
    mem_free(block);
    return false;
  }
  record->data = block;
  return true;
}

bool frame_reader_t::next_record(playback_frame_info_* record, bool with_payload,
                                 const std::uint64_t* limit) {
  if (!record) return false;
  const std::size_t h = rules_.layout.frame_head_size;
  std::uint8_t bytes[16];
  for (;;) {
    const std::int64_t start = window_.offset();
    if (!window_.read(bytes, h)) return false;
    const raw_head_t head = decode(bytes);
    record->type = static_cast<std::int32_t>(head.type);
    record->length = static_cast<std::int32_t>(head.length);
    record->time = head.time;
    record->data = nullptr;
    record->display = 1;
    if (record->length <= 0) return false;
    if (limit && head.time > *limit) return false;
    const std::int64_t size = payload_size(head.length);
    // A length running past the data is a damaged record like one of an unknown type.
    if (rules_.valid_forward(head.type) && size <= window_.data_end() - window_.offset()) {
      if (!take_payload(record, with_payload, size)) return false;
      record->type = rules_.reported_type(head.type);
      if (first_time_open_) first_frame_time_ = head.time;
      last_record_start_ = start;
      return true;
    }
    if (!resync_forward()) return false;
  }
}

bool frame_reader_t::read_prev(playback_frame_info_* record, bool with_payload) {
  if (!record) return false;
  const auto h = static_cast<std::int64_t>(rules_.layout.frame_head_size);
  std::uint8_t bytes[16];
  for (;;) {
    if (!search_marker_backward()) return false;
    if (!window_.peek(bytes, rules_.layout.frame_head_size, -h)) return false;  // no room for a header
    const raw_head_t head = decode(bytes);
    record->type = static_cast<std::int32_t>(head.type);
    record->length = static_cast<std::int32_t>(head.length);
    record->time = head.time;
    record->data = nullptr;
    record->display = 1;
    const std::int64_t size = payload_size(head.length);
    const bool fits = size <= window_.data_end() - window_.offset() - h;
    if (!rules_.valid_backward(head.type) || record->length <= 0 || !fits) {
      if (!window_.move(h)) return false;  // on to the search from this marker
      continue;
    }
    const std::int64_t start = window_.offset();
    if (!window_.move(h) || !take_payload(record, with_payload, size)) return false;
    if (!window_.move(-(h + size))) {
      if (record->data) mem_free(record->data);
      record->data = nullptr;
      return false;
    }
    record->type = rules_.reported_type(head.type);
    if (first_time_open_) first_frame_time_ = head.time;
    last_record_start_ = start;
    return true;
  }
}

bool frame_reader_t::read_next(playback_frame_info_* record, bool with_payload) {
  return next_record(record, with_payload, nullptr);
}

std::uint64_t frame_reader_t::first_frame_time() {
  if (first_time_open_ && window_.loaded()) {
    if (has_first_frame_) {
      first_frame_time_ = found_first_time_;
      first_time_open_ = false;
    } else {
      first_frame_time_ = 0;
    }
  }
  return first_frame_time_;
}

bool frame_reader_t::seek_by_proportion(double percent) {
  if (!valid_percent(percent)) return false;
  const auto offset =
      data_start_ + static_cast<std::int64_t>(std::trunc(static_cast<double>(data_length_) *
                                                         percent / 100.0));
  window_.fill(offset);
  // Without a pair of pictures before the spot the position could be anywhere inside a
  // payload: the recording starts over at its first record instead.
  if (!align_to_frame()) window_.fill(data_start_);
  return true;
}

bool frame_reader_t::align_on_video_pair() {
  const auto h = static_cast<std::int64_t>(rules_.layout.frame_head_size);
  std::uint8_t bytes[16];
  for (;;) {
    if (!search_marker_backward()) return false;
    if (!window_.peek(bytes, rules_.layout.frame_head_size, -h)) return false;
    const raw_head_t head = decode(bytes);
    const bool video = rkv::holds_picture(1, head.type);
    // Look ahead in the file itself: is the record after this one a video frame too? A header
    // that is not a record's (the bytes before a start code inside a payload: every NAL unit
    // of an access unit has one) may point anywhere; it is passed over like any other.
    const std::int64_t next = window_.offset() + h + head.length;
    if (video && static_cast<std::int64_t>(head.length) + h < data_length_ &&
        next <= window_.data_end()) {
      // The last record of the data has no record after it to look at: the search ends there.
      if (next == window_.data_end()) return true;
      raw_head_t following;
      if (next + h <= window_.data_end() && read_head_at(next, following) &&
          rkv::holds_picture(1, following.type)) {
        return true;
      }
    }
    // On from this marker, not from the header before it: the record's own marker may lie in
    // those h bytes.
    if (!window_.move(h)) return false;
  }
}

}  // namespace utility
