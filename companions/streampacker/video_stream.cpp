/*
 * Implements the codec sniffing, the frame rate estimate and the video payload test that the
 * packer applies to rkv frames.
 */
#include "companions/streampacker/video_stream.h"

#include <cmath>
#include <numeric>

#include "converter/core/rkv_file_reader.h"

namespace streampacker {

std::optional<VideoCodec> codec_of(const std::uint8_t* payload, std::size_t length) {
  // `i + 4 < length` keeps payload[i + 4] in bounds; a four-byte start code is matched one byte
  // in, at its 00 00 01.
  for (std::size_t i = 0; i + 4 < length; ++i) {
    if (payload[i] != 0 || payload[i + 1] != 0 || payload[i + 2] != 1) continue;
    const std::uint8_t first = payload[i + 3];
    const std::uint8_t second = payload[i + 4];
    // An H.264 NAL header with the forbidden bit clear and type 7 (a sequence parameter set).
    if ((first & 0x80) == 0 && (first & 0x1F) == 7) return VideoCodec::h264;
    // An H.265 NAL header of a video parameter set: type 32, layer 0, temporal id 1.
    if (first == 0x40 && second == 0x01) return VideoCodec::h265;
  }
  return std::nullopt;
}

std::string frame_rate_of(const std::vector<std::uint64_t>& timestamps) {
  // "25" when there are fewer than two stamps, when the times do not increase, or (below) when the
  // rate falls outside 1 to 240.
  if (timestamps.size() < 2 || timestamps.back() <= timestamps.front()) return "25";
  const std::uint64_t frames = timestamps.size() - 1;
  const std::uint64_t span_ms = timestamps.back() - timestamps.front();
  const double rate = 1000.0 * static_cast<double>(frames) / static_cast<double>(span_ms);
  if (rate < 1.0 || rate > 240.0) return "25";
  // Millisecond stamps of 30 fps are 33 or 34 ms apart; a rate within 1 % of a whole number
  // is that number.
  const double whole = std::round(rate);
  if (std::fabs(rate - whole) <= whole * 0.01) return std::to_string(static_cast<int>(whole));
  // For example, 3 stamps over 70 ms give 28.57, which is too far from 29; 2000 / 70 reduces by
  // gcd 10 to "200/7".
  const std::uint64_t numerator = frames * 1000;
  const std::uint64_t divisor = std::gcd(numerator, span_ms);
  return std::to_string(numerator / divisor) + "/" + std::to_string(span_ms / divisor);
}

bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length) {
  return frame_code <= CRKVFileReader::kLastCopiedCode && length >= 4 && payload[0] == 0 && payload[1] == 0 &&
         payload[2] == 0 && payload[3] == 1;
}

}  // namespace streampacker
