#include "converter/core/rkv_file_reader.h"

#include "rkv/end_trailer.h"
#include "rkv/record_walk.h"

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

  switch (rkv::version_of_magic(magic)) {
    case 1:
      version_ = 1;
      if (!read_header(&head_v1_, sizeof head_v1_, "Read RkVideoFileHead_V1 failed!\n")) return false;
      break;
    case 2:
      version_ = 2;
      if (!read_header(&head_v2_, sizeof head_v2_, "Read RkVideoFileHead_V2 failed!\n")) return false;
      std::printf("Read rkv 2.0 head %d ok\n", static_cast<int>(rkv::kHeadSizeV2));
      break;
    case 3:
      version_ = 3;
      if (!read_header(&head_v3_, sizeof head_v3_, "Read RkVideoFileHead_V3 failed!\n")) return false;
      break;
    default:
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
        std::fread(&index_bytes, 1, sizeof index_bytes, file_) == sizeof index_bytes) {
      index_start_ = rkv::index_start_v3(index_bytes, size);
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

  const rkv::layout_t layout = rkv::layout_of(version_);
  std::uint8_t head_bytes[rkv::kFrameHeadSizeV2];
  if (read_bytes(head_bytes, layout.frame_head_size) < layout.frame_head_size) return false;
  const rkv::frame_head_t head = rkv::decode_frame_head(layout, head_bytes);
  const std::uint32_t length = head.length;

  // A zero length or one that runs past the frame area is a damaged record: the data ends here,
  // before anything is allocated for it.
  if (!rkv::payload_whole(length, position_, frame_area_end_)) return false;

  // Not zeroed: a payload that cannot be read whole is dropped, so no unread byte is ever used.
  std::unique_ptr<std::uint8_t[]> payload(new (std::nothrow) std::uint8_t[length]);
  if (!payload || read_bytes(payload.get(), length) < length) return false;

  if (version_ == 3) {
    std::uint8_t padding[rkv::kPayloadAlignmentV3];
    read_bytes(padding, rkv::padding_after_payload_v3(length));  // may be cut off at the end
  }

  frame.frame_type = head.type;
  frame.length = length;
  frame.payload = std::move(payload);
  frame.timestamp_low = static_cast<std::uint32_t>(head.time);
  frame.timestamp_high = static_cast<std::uint32_t>(head.time >> 32);
  return true;
}

bool CRKVFileReader::NextFrame(RkvFrame& frame) {
  if (walk_ended_ || !ReadFrame(frame)) {
    frame = RkvFrame{};
    return false;
  }
  walk_ended_ = frame.frame_type > rkv::frame_code::last_copied || frame.length > kMaxPayload;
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
    if (rkv::is_h265_code(frame.frame_type)) summary.h265 = true;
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
