#pragma once
// The converter's reader of rkv recordings: opens a file, recognises its version, loads the
// header and walks the frame records from first to last.
//
// The reader never trusts the file: a record whose length runs past the end of the frame area
// ends the walk without allocating for it, and the walk stops at the version 3 seek index and at
// the end trailer of versions 1 and 2, so neither ends up in the stream as if it were a payload.
// Diagnostics go to standard output and standard error; the windowed program has no console, so
// they form its diagnostic log.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "converter/core/access_units.h"
#include "converter/core/frame_timing.h"

#include "platform/files.h"
#include "rkv/format.h"

struct RkvFrame {
  std::uint32_t frame_type = 0;
  std::uint32_t length = 0;
  std::unique_ptr<std::uint8_t[]> payload;  // exactly `length` bytes
  std::uint32_t timestamp_low = 0;
  std::uint32_t timestamp_high = 0;  // 0 for version 1, whose timestamps are 32-bit
};

struct StreamSummary {
  bool h265 = false;  // a frame carries an H.265 frame code
  std::uint64_t frames = 0;  // records read, the one that stopped the walk included
  std::uint64_t bytes = 0;   // payload bytes read
  // What the payloads say: the codec of the first parameter set among them, and the times (in
  // milliseconds) of the first kRateSampleFrames video frames.
  std::optional<VideoCodec> stream_codec;
  std::vector<std::uint64_t> video_times;
  std::uint64_t video_frames = 0;  // records that carry video
  bool write_failed = false;  // the stream file did not take every payload
  bool stopped = false;       // the walk was stopped from outside before its end

  // The converter's test: H.265 by a frame code or by the parameter sets in the payloads
  // (recordings of the plug-in's recorder carry H.265 under the codes of any other video).
  bool is_h265() const { return h265 || stream_codec == VideoCodec::h265; }
};

inline std::uint64_t timestamp_of(const RkvFrame& frame) {
  return (static_cast<std::uint64_t>(frame.timestamp_high) << 32) | frame.timestamp_low;
}

class CRKVFileReader {
 public:
  // Codes above rkv::frame_code::last_copied, and payloads larger than this, end the walk once
  // written out.
  static constexpr std::uint32_t kMaxPayload = 8 * 1024 * 1024;

  // The stdio buffer size for the recording, and the one a stream file should get.
  static constexpr std::size_t kFileBufferSize = 1 << 20;

  CRKVFileReader() = default;
  virtual ~CRKVFileReader();
  CRKVFileReader(const CRKVFileReader&) = delete;
  CRKVFileReader& operator=(const CRKVFileReader&) = delete;

  // Opens for reading only. On success the read position is the first frame record.
  bool OpenRKVFile(const platform::Path& path);
  // Reads the next frame record; false at the end of the frame area or at a damaged record,
  // with every output zero.
  bool ReadFrame(RkvFrame& frame);
  // The converter's walk over the records, shared by the stream copy and the packer: the next
  // record, until the end of the data or until a record with a code above last_copied or a
  // payload above kMaxPayload, which is itself still returned and ends the walk.
  bool NextFrame(RkvFrame& frame);
  // Reads all remaining frame records and appends their payloads, unchanged, to the stream file
  // when one is given (and can be created).
  StreamSummary ExtractStream(const platform::Path* stream_path);
  // The same into a stream file the caller has opened (or none), flushed at the end; the caller
  // closes it. A set `stop` ends the walk early.
  StreamSummary ExtractStreamInto(std::FILE* stream, const std::atomic<bool>* stop = nullptr);
  void CloseFile();

  int version() const { return version_; }
  bool is_open() const { return file_ != nullptr; }
  const rkv::RkVideoFileHead_V1& head_v1() const { return head_v1_; }
  const rkv::RkVideoFileHead_V2& head_v2() const { return head_v2_; }
  const rkv::RkVideoFileHead_V3& head_v3() const { return head_v3_; }

 private:
  bool read_header(void* head, std::size_t size, const char* failure_message);
  void locate_frame_area(std::int64_t header_size);
  std::size_t read_bytes(void* buffer, std::size_t size);

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> read_buffer_;  // the open file's stdio buffer
  int version_ = 2;  // a new reader assumes version 2 until a magic is recognised
  rkv::RkVideoFileHead_V1 head_v1_{};
  rkv::RkVideoFileHead_V2 head_v2_{};
  rkv::RkVideoFileHead_V3 head_v3_{};

  std::int64_t position_ = 0;
  std::int64_t frame_area_end_ = 0;
  std::int64_t index_start_ = -1;  // where a version 3 seek index begins, if the file has one
  bool walk_ended_ = false;
};
