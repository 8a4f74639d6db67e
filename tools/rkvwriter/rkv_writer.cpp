/*
 * Lays out an rkv recording in a byte vector from a plan: a header, then each frame as a record
 * header followed by its payload, then for version 3 a seek index and its size, or for versions 1
 * and 2 an optional end trailer. Headers, records and index entries are appended as the raw bytes
 * of rkv's structs, so the output follows their in-memory layout and the host's byte order.
 * Versions 2 and 3 share the V3 header struct and the V2 record header. read_file and write_file
 * move the bytes to and from disk.
 */
#include "tools/rkvwriter/rkv_writer.h"

#include <algorithm>
#include <cstring>

#include "rkv/format.h"

namespace rkvtools {
namespace {

template <typename T>
void append(Bytes& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

// Copies at most N bytes and adds no terminator. A text of N bytes or more fills the field with no
// zero; a shorter one ends at the zeroes the value-initialised header already holds.
template <std::size_t N>
void copy_text(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

const char* magic_of(int version) {
  switch (version) {
    case 1: return rkv::kMagicV1;
    case 2: return rkv::kMagicV2;
    default: return rkv::kMagicV3;
  }
}

template <typename Head>
void fill_common(Head& head, const RecordingPlan& plan) {
  // plan.magic, when set, lets a test write any magic text in place of the version's own.
  copy_text(head.magic, plan.magic.value_or(magic_of(plan.version)));
  std::uint32_t* params[7] = {&head.stream_param_1, &head.stream_param_2, &head.stream_param_3,
                              &head.stream_param_4, &head.stream_param_5, &head.stream_param_6,
                              &head.stream_param_7};
  for (int i = 0; i < 7; ++i) *params[i] = plan.stream_params[i];
  head.duration_seconds = plan.duration_seconds;
  copy_text(head.text_1, plan.text_1);
  copy_text(head.text_2, plan.text_2);
}

// Version 3 stores key pictures as 1 or 2 (rkv::map_frame_type): its index points at them.
bool is_key_code(std::uint32_t code) {
  return code == rkv::frame_code::key_picture || code == rkv::frame_code::key_picture_again;
}

}  // namespace

Bytes build_recording(const RecordingPlan& plan) {
  Bytes out;
  std::size_t header_size = 0;
  if (plan.version == 1) {
    rkv::RkVideoFileHead_V1 head{};
    fill_common(head, plan);
    copy_text(head.start_time, plan.start_text);
    copy_text(head.end_time, plan.end_text);
    append(out, head);
    header_size = sizeof head;
  } else {
    rkv::RkVideoFileHead_V3 head{};
    fill_common(head, plan);
    // Version 2 also goes through the V3 struct, so it gets the same head_size.
    head.head_size = static_cast<std::uint32_t>(rkv::kHeadSizeV3);
    head.start_time = plan.start_ms;
    head.end_time = plan.end_ms;
    head.extra_value = plan.extra_value;
    append(out, head);
    header_size = sizeof head;
  }

  std::vector<rkv::_RK_VIDEO_INDEX> index;
  std::uint64_t last_entry_time = 0;
  std::uint32_t last_key_offset = 0;
  for (const FramePlan& frame : plan.frames) {
    // Offsets count from the end of the header: the first record is at 0 whatever the header's
    // size.
    const auto offset = static_cast<std::uint32_t>(out.size() - header_size);
    const std::uint32_t length =
        frame.declared_length.value_or(static_cast<std::uint32_t>(frame.payload.size()));
    if (plan.version == 1) {
      append(out, rkv::VideoFrameHead_V1{frame.frame_type, static_cast<std::uint32_t>(frame.timestamp),
                                         length});
    } else {
      append(out, rkv::VideoFrameHead_V2{frame.frame_type, frame.timestamp, length});
    }
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    if (plan.version == 3) {
      // The padding is computed from the payload's real size, never from a declared_length.
      out.resize(out.size() +
                 rkv::padding_after_payload_v3(static_cast<std::uint32_t>(frame.payload.size())));
      if (is_key_code(frame.frame_type)) last_key_offset = offset;
      // An entry is added at the first frame, then once kIndexIntervalMs has passed since the last
      // entry. It points at the latest key picture seen so far, not at the frame that triggered
      // it; the first entry points at the first record. Until a key picture is seen,
      // last_key_offset stays 0.
      if (index.empty() || frame.timestamp >= last_entry_time + rkv::kIndexIntervalMs) {
        index.push_back({index.empty() ? offset : last_key_offset});
        last_entry_time = frame.timestamp;
      }
    }
  }

  if (plan.version == 3 && plan.seek_index) {
    for (const auto& entry : index) append(out, entry);
    // The entries are followed by the table's size in bytes.
    append(out, static_cast<std::uint32_t>(index.size() * sizeof(rkv::_RK_VIDEO_INDEX)));
  }
  if (plan.version != 3 && plan.end_trailer) {
    // Unlike the record offsets, frames_end counts from the start of the file, header included.
    const auto frames_end = static_cast<std::uint32_t>(out.size());
    char block[rkv::kEndTrailerBlockSize] = {};
    std::memcpy(block, rkv::kEndTrailerTag, rkv::kEndTrailerTagSize);
    append(out, block);
    append(out, frames_end);
  }
  return out;
}

Bytes make_payload(std::size_t length, std::uint8_t seed) {
  Bytes payload(length);
  for (std::size_t i = 0; i < length; ++i) {
    // The first four bytes come from kStartCode. The rest step by 7 from seed and wrap modulo 256:
    // seed 0 gives 28, 35 and 42 at bytes 4 to 6.
    payload[i] = i < 4 ? rkv::kStartCode[i] : static_cast<std::uint8_t>(seed + i * 7);
  }
  return payload;
}

bool write_file(const platform::Path& path, const Bytes& bytes) {
  std::FILE* file = platform::open_for_writing(path);
  if (file == nullptr) return false;
  // An empty vector writes nothing and counts as written.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed in every case, and a failing close fails the call as well, since buffered
  // bytes may only be flushed then.
  return std::fclose(file) == 0 && written;
}

Bytes read_file(const platform::Path& path) {
  Bytes bytes;
  std::FILE* file = platform::open_for_reading(path);
  if (file == nullptr) return bytes;
  std::uint8_t buffer[65536];
  std::size_t got = 0;
  // Reads in 64 KiB chunks until fread returns 0. A read error ends the loop just as the end of
  // the file does, so the caller gets the bytes read so far; a file that cannot be opened gives an
  // empty vector.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return bytes;
}

}  // namespace rkvtools
