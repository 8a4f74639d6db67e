#include "utility/cli/picture_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

namespace cli {

struct picture_decoder_t::state_t {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~state_t() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
};

namespace {

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void copy_plane(const std::uint8_t* from, int stride, int width, int rows,
                std::vector<std::uint8_t>& to) {
  to.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::memcpy(to.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width),
                from + static_cast<std::ptrdiff_t>(r) * stride, static_cast<std::size_t>(width));
  }
}

// Full range (0 to 255) to video range: luma 16 to 235, chroma 16 to 240 around 128.
void to_video_range(picture_t& picture) {
  for (std::uint8_t& y : picture.y) y = static_cast<std::uint8_t>(16 + (y * 219 + 127) / 255);
  for (auto* plane : {&picture.u, &picture.v}) {
    for (std::uint8_t& c : *plane) {
      const int centred = (c - 128) * 224;
      c = static_cast<std::uint8_t>(128 + (centred >= 0 ? centred + 127 : centred - 127) / 255);
    }
  }
}

}  // namespace

picture_decoder_t::picture_decoder_t(rkv::video_codec_t codec, std::int64_t until_ms)
    : state_(std::make_unique<state_t>()), until_ms_(until_ms) {
  // Damaged pictures are the recording's business, and failures are reported by this class:
  // libavcodec's own complaints would only clutter standard error.
  av_log_set_level(AV_LOG_FATAL);
  const AVCodec* decoder =
      avcodec_find_decoder(codec == rkv::video_codec_t::h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
  if (!decoder) {
    error_ = "libavcodec has no decoder for this codec";
    return;
  }
  state_->context = avcodec_alloc_context3(decoder);
  state_->packet = av_packet_alloc();
  state_->frame = av_frame_alloc();
  if (!state_->context || !state_->packet || !state_->frame) {
    error_ = "out of memory for the decoder";
    return;
  }
  state_->context->pkt_timebase = AVRational{1, 1000};
  if (const int code = avcodec_open2(state_->context, decoder, nullptr); code < 0) {
    error_ = "the decoder does not open: " + av_text(code);
  }
}

picture_decoder_t::~picture_decoder_t() = default;

bool picture_decoder_t::receive() {
  for (;;) {
    const int code = avcodec_receive_frame(state_->context, state_->frame);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) {
      error_ = "decoding failed: " + av_text(code);
      return false;
    }
    const AVFrame* frame = state_->frame;
    // Pictures come out in display order, access units go in in decoding order with rising
    // times: the n-th picture shown takes the n-th time.
    if (times_.empty()) {
      av_frame_unref(state_->frame);
      continue;
    }
    const std::int64_t time = times_.front();
    times_.pop_front();
    if (time > until_ms_) {
      past_ = true;
    } else if (time >= picture_.time_ms) {
      if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) {
        error_ = "pictures are not 8-bit 4:2:0, which the bitmap type takes";
        av_frame_unref(state_->frame);
        return false;
      }
      picture_.width = frame->width;
      picture_.height = frame->height;
      picture_.time_ms = time;
      const int chroma_width = (frame->width + 1) / 2;
      const int chroma_rows = (frame->height + 1) / 2;
      copy_plane(frame->data[0], frame->linesize[0], frame->width, frame->height, picture_.y);
      copy_plane(frame->data[1], frame->linesize[1], chroma_width, chroma_rows, picture_.u);
      copy_plane(frame->data[2], frame->linesize[2], chroma_width, chroma_rows, picture_.v);
      // The bitmap type converts video-range pictures (luma 16 to 235); a full-range one (as
      // many cameras send, yuvj420p) is brought into that range first, or its colours shift.
      if (frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG) {
        to_video_range(picture_);
      }
      picture_.y_stride = frame->width;
      picture_.uv_stride = chroma_width;
    }
    av_frame_unref(state_->frame);
  }
}

bool picture_decoder_t::feed(const std::uint8_t* data, std::size_t size, std::int64_t time_ms) {
  if (!error_.empty() || past_) return false;
  AVPacket* packet = state_->packet;
  if (av_new_packet(packet, static_cast<int>(size)) < 0) {
    error_ = "out of memory for a packet";
    return false;
  }
  std::memcpy(packet->data, data, size);
  times_.push_back(time_ms);
  const int code = avcodec_send_packet(state_->context, packet);
  av_packet_unref(packet);
  // A damaged access unit is not the end: the decoder resumes at the next good one.
  if (code < 0 && code != AVERROR_INVALIDDATA && code != AVERROR(EAGAIN)) {
    error_ = "decoding failed: " + av_text(code);
    return false;
  }
  return receive() && !past_;
}

void picture_decoder_t::finish() {
  if (!error_.empty() || !state_->context) return;
  avcodec_send_packet(state_->context, nullptr);
  receive();
}

}  // namespace cli
