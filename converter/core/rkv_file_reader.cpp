#include "converter/core/rkv_file_reader.h"

#include "rkv/end_trailer.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

CRKVFileReader::~CRKVFileReader() { CloseFile(); }

bool CRKVFileReader::OpenRKVFile(const platform::Path& path) {
  CloseFile();
  walk_ended_ = false;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    // Some systems open a folder for reading and fail only at the first read.
    std::fprintf(stderr, "Open file %s failed: a folder, not a recording.\n", platform::display_text(path).c_str());
    return false;
  }
  // Reading only: a read-only or shared recording must open as well as any other.
  file_ = platform::open_for_reading(path);
  if (file_ == nullptr) {
    std::fprintf(stderr, "Open file %s failed.\n", platform::display_text(path).c_str());
    return false;
  }
  // Large reads: a recording is read from start to end once.
  if (!read_buffer_) read_buffer_ = std::make_unique<char[]>(kFileBufferSize);
  std::setvbuf(file_, read_buffer_.get(), _IOFBF, kFileBufferSize);

  char magic[rkv::kMagicSize + 1] = {};  // one more byte keeps the text terminated
  if (read_bytes(magic, rkv::kMagicSize) < rkv::kMagicSize) {
    std::fputs("Read rkv magic error!\n", stderr);
    CloseFile();
    return false;
  }
  std::printf("[%s:%d]: RKV version magic %s Head size(V1:%d V2:%d V3:%d)\n\n",
              "CRKVFileReader::OpenRKVFile", __LINE__, magic, static_cast<int>(rkv::kHeadSizeV1),
              static_cast<int>(rkv::kHeadSizeV2), static_cast<int>(rkv::kHeadSizeV3));

  if (std::strcmp(magic, rkv::kMagicV1) == 0) {
    version_ = 1;
    if (!read_header(&head_v1_, sizeof head_v1_, "Read RkVideoFileHead_V1 failed!\n")) return false;
  } else if (std::strcmp(magic, rkv::kMagicV2) == 0) {
    version_ = 2;
    if (!read_header(&head_v2_, sizeof head_v2_, "Read RkVideoFileHead_V2 failed!\n")) return false;
    std::printf("Read rkv 2.0 head %d ok\n", static_cast<int>(rkv::kHeadSizeV2));
  } else if (std::strcmp(magic, rkv::kMagicV3) == 0) {
    version_ = 3;
    if (!read_header(&head_v3_, sizeof head_v3_, "Read RkVideoFileHead_V3 failed!\n")) return false;
  } else {
    // Walking an unknown file as if it were a recording would copy arbitrary bytes out as video.
    std::fputs("Unknown rkv magic, not a recording.\n", stderr);
    CloseFile();
    return false;
  }
  return true;
}

bool CRKVFileReader::read_header(void* head, std::size_t size, const char* failure_message) {
  position_ = 0;
  if (!platform::seek(file_, 0, SEEK_SET) || read_bytes(head, size) < size) {
    std::fputs(failure_message, stderr);
    CloseFile();
    return false;
  }
  locate_frame_area(static_cast<std::int64_t>(size));
  return true;
}

// Works out where the frame records end, then puts the read position back on the first record.
void CRKVFileReader::locate_frame_area(std::int64_t header_size) {
  const std::int64_t size = platform::file_size(file_);
  frame_area_end_ = size < header_size ? header_size : size;
  index_start_ = -1;

  if (version_ == 3) {
    // The last u32 is the size of the seek index table before it. An unclosed file has no index,
    // and its last bytes are payload: the walk therefore stops at this offset only if a record
    // boundary falls exactly on it, which a payload's bytes do not arrange by chance.
    std::uint32_t index_bytes = 0;
    const auto trailer_size = static_cast<std::int64_t>(rkv::kIndexTrailerSize);
    if (size >= header_size + trailer_size && platform::seek(file_, size - trailer_size, SEEK_SET) &&
        std::fread(&index_bytes, 1, sizeof index_bytes, file_) == sizeof index_bytes &&
        index_bytes % sizeof(rkv::_RK_VIDEO_INDEX) == 0 &&
        index_bytes <= static_cast<std::uint64_t>(size - header_size - trailer_size)) {
      index_start_ = size - trailer_size - index_bytes;
    }
  } else {
    unsigned char trailer[rkv::kEndTrailerSize];
    const auto trailer_size = static_cast<std::int64_t>(rkv::kEndTrailerSize);
    const bool read = size >= header_size + trailer_size && platform::seek(file_, size - trailer_size, SEEK_SET) &&
                      std::fread(trailer, 1, sizeof trailer, file_) == sizeof trailer;
    frame_area_end_ = rkv::frames_end_v1_v2(read ? trailer : nullptr, size, header_size);
  }
  platform::seek(file_, header_size, SEEK_SET);
  position_ = header_size;
}

std::size_t CRKVFileReader::read_bytes(void* buffer, std::size_t size) {
  const std::size_t got = std::fread(buffer, 1, size, file_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

bool CRKVFileReader::ReadFrame(RkvFrame& frame) {
  frame = RkvFrame{};
  if (file_ == nullptr || version_ < 1 || version_ > 3) return false;
  if (version_ == 3 && position_ == index_start_) return false;

  std::uint32_t frame_type = 0;
  std::uint32_t length = 0;
  std::uint32_t timestamp_low = 0;
  std::uint32_t timestamp_high = 0;
  if (version_ == 1) {
    rkv::VideoFrameHead_V1 head{};
    if (read_bytes(&head, sizeof head) < sizeof head) return false;
    frame_type = head.frame_type;
    length = head.length;
    timestamp_low = head.timestamp;
  } else {
    rkv::VideoFrameHead_V2 head{};
    if (read_bytes(&head, sizeof head) < sizeof head) return false;
    frame_type = head.frame_type;
    length = head.length;
    timestamp_low = static_cast<std::uint32_t>(head.timestamp);
    timestamp_high = static_cast<std::uint32_t>(head.timestamp >> 32);
  }

  // A zero length or one that runs past the frame area is a damaged record: the data ends here,
  // before anything is allocated for it.
  if (length == 0 || length > frame_area_end_ - position_) return false;

  // Not zeroed: a payload that cannot be read whole is dropped, so no unread byte is ever used.
  std::unique_ptr<std::uint8_t[]> payload(new (std::nothrow) std::uint8_t[length]);
  if (!payload || read_bytes(payload.get(), length) < length) return false;

  if (version_ == 3) {
    std::uint8_t padding[rkv::kPayloadAlignmentV3];
    read_bytes(padding, rkv::padding_after_payload_v3(length));  // may be cut off at the end
  }

  frame.frame_type = frame_type;
  frame.length = length;
  frame.payload = std::move(payload);
  frame.timestamp_low = timestamp_low;
  frame.timestamp_high = timestamp_high;
  return true;
}

bool CRKVFileReader::NextFrame(RkvFrame& frame) {
  if (walk_ended_ || !ReadFrame(frame)) {
    frame = RkvFrame{};
    return false;
  }
  walk_ended_ = frame.frame_type > kLastCopiedCode || frame.length > kMaxPayload;
  return true;
}

StreamSummary CRKVFileReader::ExtractStream(const platform::Path* stream_path) {
  std::FILE* stream = stream_path != nullptr ? platform::open_for_writing(*stream_path) : nullptr;
  // Large writes: a buffer of the reader's size, set before the first write.
  std::unique_ptr<char[]> write_buffer;
  if (stream != nullptr) {
    write_buffer = std::make_unique<char[]>(kFileBufferSize);
    std::setvbuf(stream, write_buffer.get(), _IOFBF, kFileBufferSize);
  }
  StreamSummary summary = ExtractStreamInto(stream);
  if (stream != nullptr && std::fclose(stream) != 0) summary.write_failed = true;
  return summary;
}

StreamSummary CRKVFileReader::ExtractStreamInto(std::FILE* stream, const std::atomic<bool>* stop) {
  StreamSummary summary;
  // The file is complete once flushed below (nothing reads it before), so flushing after every
  // frame would only cost a system call per frame.
  RkvFrame frame;
  while (NextFrame(frame)) {
    ++summary.frames;
    summary.bytes += frame.length;
    if (IsH265Code(frame.frame_type)) summary.h265 = true;
    if (is_video_payload(frame.frame_type, frame.payload.get(), frame.length)) {
      if (!summary.stream_codec) summary.stream_codec = codec_of(frame.payload.get(), frame.length);
      if (summary.video_times.size() < kRateSampleFrames) summary.video_times.push_back(timestamp_of(frame));
      ++summary.video_frames;
    }
    if (stream != nullptr && std::fwrite(frame.payload.get(), 1, frame.length, stream) != frame.length) {
      summary.write_failed = true;
    }
    if (stop != nullptr && stop->load()) {
      summary.stopped = true;
      break;
    }
  }

  if (stream != nullptr && std::fflush(stream) != 0) summary.write_failed = true;
  return summary;
}

void CRKVFileReader::CloseFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}
