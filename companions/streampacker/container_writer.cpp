#include "companions/streampacker/container_writer.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace streampacker {
namespace {

std::string text_of(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int write_to_file(void* opaque, const std::uint8_t* data, int size) {
#else
int write_to_file(void* opaque, std::uint8_t* data, int size) {
#endif
  auto* file = static_cast<std::FILE*>(opaque);
  return std::fwrite(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size) ? size
                                                                                                      : AVERROR(EIO);
}

std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    const std::int64_t here = platform::tell(file);
    if (here < 0 || !platform::seek(file, 0, SEEK_END)) return AVERROR(EIO);
    const std::int64_t size = platform::tell(file);
    platform::seek(file, here, SEEK_SET);
    return size;
  }
  const int origin = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? SEEK_CUR : (whence & ~AVSEEK_FORCE) == SEEK_END ? SEEK_END : SEEK_SET;
  if (!platform::seek(file, offset, origin)) return AVERROR(EIO);
  return platform::tell(file);
}

constexpr int kIoBufferSize = 1 << 20;

}  // namespace

Container container_for(const std::wstring& output_path) {
  const auto dot = output_path.rfind(L'.');
  const auto separator = output_path.find_last_of(L"/\\");
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) return Container::avi;
  std::wstring extension = output_path.substr(dot + 1);
  for (auto& c : extension) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (extension == L"mp4") return Container::mp4;
  if (extension == L"mkv") return Container::matroska;
  return Container::avi;
}

bool read_picture_size(VideoSetup& setup, const std::uint8_t* access_unit, std::size_t length) {
  const AVCodecID id = setup.codec == VideoCodec::h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
  AVCodecParserContext* parser = av_parser_init(id);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  bool found = false;
  if (parser != nullptr && context != nullptr) {
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // The parser reads a little past the end of what it is given.
    std::vector<std::uint8_t> padded(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(access_unit, access_unit + length, padded.begin());
    std::uint8_t* out = nullptr;
    int out_size = 0;
    av_parser_parse2(parser, context, &out, &out_size, padded.data(), static_cast<int>(length), AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    const int width = parser->width > 0 ? parser->width : context->width;
    const int height = parser->height > 0 ? parser->height : context->height;
    if (width > 0 && height > 0) {
      setup.width = width;
      setup.height = height;
      found = true;
    }
  }
  if (parser != nullptr) av_parser_close(parser);
  avcodec_free_context(&context);
  return found;
}

struct ContainerWriter::Impl {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  Container container = Container::avi;
  FrameRate rate;
  bool started = false;
  std::uint64_t first_time = 0;
  std::int64_t last_time = -1;  // in the stream's own units before rescaling
  std::int64_t frame_duration = 1;
  AVRational units{1, 1000};

  ~Impl() {
    av_packet_free(&packet);
    if (format != nullptr) avformat_free_context(format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

ContainerWriter::ContainerWriter() : impl_(std::make_unique<Impl>()) {}
ContainerWriter::~ContainerWriter() = default;

bool ContainerWriter::open(std::FILE* file, Container container, const VideoSetup& setup, std::string& error) {
  Impl& w = *impl_;
  w.container = container;
  w.rate = setup.rate;
  const char* name = container == Container::avi ? "avi" : container == Container::mp4 ? "mp4" : "matroska";
  if (avformat_alloc_output_context2(&w.format, nullptr, name, nullptr) < 0 || w.format == nullptr) {
    error = std::string("libavformat has no ") + name + " muxer";
    return false;
  }
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  w.io = avio_alloc_context(buffer, kIoBufferSize, 1, file, nullptr, write_to_file, seek_in_file);
  w.packet = av_packet_alloc();
  if (w.io == nullptr || w.packet == nullptr) {
    if (w.io == nullptr) av_free(buffer);
    error = "out of memory";
    return false;
  }
  w.format->pb = w.io;
  w.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  w.stream = avformat_new_stream(w.format, nullptr);
  if (w.stream == nullptr) {
    error = "out of memory";
    return false;
  }
  AVCodecParameters* parameters = w.stream->codecpar;
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = setup.codec == VideoCodec::h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
  // libavformat's AVI muxer knows no tag of its own for H.265; its demuxer and other players
  // read this one.
  if (container == Container::avi && setup.codec == VideoCodec::h265) parameters->codec_tag = MKTAG('H', 'E', 'V', 'C');
  parameters->width = setup.width;
  parameters->height = setup.height;
  if (!setup.parameter_sets.empty()) {
    parameters->extradata =
        static_cast<std::uint8_t*>(av_mallocz(setup.parameter_sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (parameters->extradata == nullptr) {
      error = "out of memory";
      return false;
    }
    std::copy(setup.parameter_sets.begin(), setup.parameter_sets.end(), parameters->extradata);
    parameters->extradata_size = static_cast<int>(setup.parameter_sets.size());
  }
  // AVI counts frames at the recording's rate; the others keep milliseconds.
  const AVRational frame_interval{static_cast<int>(setup.rate.seconds), static_cast<int>(setup.rate.frames)};
  w.units = container == Container::avi ? frame_interval : AVRational{1, 1000};
  w.stream->time_base = w.units;
  w.stream->avg_frame_rate = AVRational{static_cast<int>(setup.rate.frames), static_cast<int>(setup.rate.seconds)};
  w.stream->r_frame_rate = w.stream->avg_frame_rate;
  w.frame_duration = container == Container::avi
                         ? 1
                         : std::max<std::int64_t>(1, std::llround(1000.0 * static_cast<double>(setup.rate.seconds) /
                                                                  static_cast<double>(setup.rate.frames)));

  if (const int result = avformat_write_header(w.format, nullptr); result < 0) {
    error = "cannot start the container: " + text_of(result);
    return false;
  }
  return true;
}

bool ContainerWriter::write(const std::uint8_t* access_unit, std::size_t length, std::uint64_t time_ms, bool key,
                            std::string& error) {
  Impl& w = *impl_;
  if (!w.started) {
    w.started = true;
    w.first_time = time_ms;
  }
  // Times before the first frame, or going back, cannot be shown: such a frame follows the
  // previous one directly.
  const double since = time_ms > w.first_time ? static_cast<double>(time_ms - w.first_time) : 0.0;
  std::int64_t time = w.container == Container::avi
                          ? std::llround(since * static_cast<double>(w.rate.frames) /
                                         (1000.0 * static_cast<double>(w.rate.seconds)))
                          : static_cast<std::int64_t>(since);
  if (time <= w.last_time) time = w.last_time + 1;
  w.last_time = time;

  av_packet_unref(w.packet);
  if (av_new_packet(w.packet, static_cast<int>(length)) < 0) {
    error = "out of memory";
    return false;
  }
  std::copy(access_unit, access_unit + length, w.packet->data);
  w.packet->stream_index = 0;
  w.packet->pts = w.packet->dts = time;
  w.packet->duration = w.frame_duration;
  if (key) w.packet->flags |= AV_PKT_FLAG_KEY;
  av_packet_rescale_ts(w.packet, w.units, w.stream->time_base);
  if (const int result = av_write_frame(w.format, w.packet); result < 0) {
    error = "cannot write a frame: " + text_of(result);
    return false;
  }
  return true;
}

bool ContainerWriter::finish(std::string& error) {
  Impl& w = *impl_;
  if (const int result = av_write_trailer(w.format); result < 0) {
    error = "cannot complete the container: " + text_of(result);
    return false;
  }
  avio_flush(w.io);
  if (w.io->error < 0) {
    error = "cannot write the output: " + text_of(w.io->error);
    return false;
  }
  return true;
}

}  // namespace streampacker
