#pragma once
// Decodes H.264/H.265 access units with libavcodec and keeps the latest picture shown at or
// before a time: what capture needs of a decoder.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "rkv/access_units.h"

namespace cli {

struct picture_t {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t time_ms = -1;  // -1: no picture yet
  std::int32_t y_stride = 0;
  std::int32_t uv_stride = 0;
  std::vector<std::uint8_t> y, u, v;  // I420 planes
};

class picture_decoder_t {
 public:
  // Pictures are kept while their time is at most until_ms.
  picture_decoder_t(rkv::video_codec_t codec, std::int64_t until_ms);
  ~picture_decoder_t();
  picture_decoder_t(const picture_decoder_t&) = delete;
  picture_decoder_t& operator=(const picture_decoder_t&) = delete;

  // Empty while all is well; else what went wrong.
  const std::string& error() const { return error_; }
  // Decodes one access unit; false once a picture after until_ms has come out (nothing later
  // can be the one wanted) or on an error.
  bool feed(const std::uint8_t* data, std::size_t size, std::int64_t time_ms);
  // Drains the decoder at the end of the recording.
  void finish();
  const picture_t& picture() const { return picture_; }

 private:
  struct state_t;
  bool receive();

  std::unique_ptr<state_t> state_;
  std::int64_t until_ms_;
  std::deque<std::int64_t> times_;  // of the access units fed and not yet shown
  picture_t picture_;
  std::string error_;
  bool past_ = false;
};

}  // namespace cli
