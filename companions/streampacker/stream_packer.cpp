#include "companions/streampacker/stream_packer.h"

#include <system_error>
#include <vector>

#include "companions/streampacker/video_stream.h"
#include "converter/core/marker_line.h"
#include "converter/core/recording_names.h"
#include "converter/core/rkv_file_reader.h"
#include "platform/process.h"
#include "platform/text.h"

namespace streampacker {
namespace {

// Frames looked at before ffmpeg starts: enough to find the parameter sets and the rate.
constexpr std::size_t kProbeFrames = 50;

void emit(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

std::int64_t size_of(const platform::Path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

std::uint64_t timestamp_of(const RkvFrame& frame) {
  return (static_cast<std::uint64_t>(frame.timestamp_high) << 32) | frame.timestamp_low;
}

}  // namespace

int pack(const std::wstring& recording, const std::wstring& avi, const platform::Path& ffmpeg, std::FILE* out) {
  const std::wstring name = base_name_of(recording).value_or(std::wstring(file_name_of(recording)));
  const platform::Path recording_path = platform::path_from_wide(recording);
  const platform::Path avi_path = platform::path_from_wide(avi);

  CRKVFileReader reader;
  if (!reader.OpenRKVFile(recording_path)) {
    emit(out, error_marker_line("cannot open the recording"));
    return 1;
  }

  // The first frames decide the codec and the frame rate.
  std::vector<RkvFrame> probe;
  std::vector<std::uint64_t> timestamps;
  bool h265_code = false;
  std::optional<VideoCodec> codec;
  RkvFrame frame;
  bool more = true;
  std::int64_t consumed = 0;
  while (probe.size() < kProbeFrames && (more = reader.NextFrame(frame))) {
    consumed += frame.length;
    if (is_video_payload(frame.frame_type, frame.payload.get(), frame.length)) {
      h265_code = h265_code || CRKVFileReader::IsH265Code(frame.frame_type);
      if (!codec) codec = codec_of(frame.payload.get(), frame.length);
      timestamps.push_back(timestamp_of(frame));
      probe.push_back(std::move(frame));
    }
  }
  if (probe.empty()) {
    emit(out, error_marker_line("the recording holds no video frames"));
    return 1;
  }
  if (!codec) codec = h265_code ? VideoCodec::h265 : VideoCodec::h264;

  // A large pipe lets ffmpeg take the stream in big reads.
  auto pipe = platform::Pipe::create(1 << 20);
  if (!pipe) {
    emit(out, error_marker_line("cannot create a pipe to ffmpeg"));
    return 1;
  }
  const std::vector<std::wstring> arguments = {
      platform::wide_from_path(ffmpeg), L"-hide_banner", L"-nostats", L"-loglevel", L"error",
      L"-f", *codec == VideoCodec::h265 ? L"hevc" : L"h264",
      L"-framerate", platform::wide_from_utf8(frame_rate_of(timestamps)),
      L"-i", L"pipe:0", L"-c:v", L"copy", L"-y", avi};
  platform::StandardStreams streams;
  streams.input = platform::ChildStream::of(pipe->read_end());
  streams.error = platform::ChildStream::inherit();
  std::error_code ignored;
  std::filesystem::remove(avi_path, ignored);
  std::string why;
  const auto process = platform::Process::start(ffmpeg, arguments, streams, &why);
  pipe->close_read_end();
  if (!process) {
    emit(out, error_marker_line("cannot start ffmpeg: " + why));
    return 1;
  }

  const std::int64_t total = size_of(recording_path);
  int shown = -1;
  auto report = [&] {
    if (total <= 0) return;
    const int percent = static_cast<int>(consumed * 100 / total);
    if (percent / 5 > shown / 5 && percent < 100) {
      shown = percent;
      emit(out, progress_marker_line(name, percent));
    }
  };

  bool written = true;
  for (const auto& unit : probe) written = written && pipe->write(unit.payload.get(), unit.length);
  probe.clear();
  report();
  while (written && more && reader.NextFrame(frame)) {
    consumed += frame.length;
    if (is_video_payload(frame.frame_type, frame.payload.get(), frame.length)) {
      written = pipe->write(frame.payload.get(), frame.length);
    }
    report();
  }
  reader.CloseFile();
  pipe->close_write_end();
  process->wait();
  const int code = process->exit_code().value_or(-1);

  if (code != 0) {
    emit(out, error_marker_line("ffmpeg failed with exit code " + std::to_string(code)));
    return 1;
  }
  if (!written) {
    emit(out, error_marker_line("ffmpeg stopped reading the stream"));
    return 1;
  }
  if (size_of(avi_path) <= 0) {
    emit(out, error_marker_line("ffmpeg wrote no AVI file"));
    return 1;
  }
  emit(out, progress_marker_line(name, 100));
  return 0;
}

}  // namespace streampacker
