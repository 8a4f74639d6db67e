#include "converter/core/access_units.h"

#include "converter/core/rkv_file_reader.h"
#include "rkv/format.h"

namespace {

// Calls f(nal_begin, nal_end) for every NAL unit of an access unit in start-code form; a NAL
// unit ends where the next start code (three or four bytes) begins.
template <class F>
void for_each_nal(const std::uint8_t* payload, std::size_t length, F&& f) {
  std::size_t begin = std::size_t(-1);
  std::size_t i = 0;
  while (i + 3 <= length) {
    if (payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 1) {
      if (begin != std::size_t(-1)) {
        std::size_t end = i;
        while (end > begin && payload[end - 1] == 0) --end;  // a four-byte start code, trailing zeros
        f(payload + begin, payload + end);
      }
      i += 3;
      begin = i;
    } else {
      ++i;
    }
  }
  if (begin != std::size_t(-1) && begin < length) f(payload + begin, payload + length);
}

int nal_type(VideoCodec codec, const std::uint8_t* nal) { return codec == VideoCodec::h264 ? nal[0] & 0x1F : (nal[0] >> 1) & 0x3F; }

bool is_parameter_set(VideoCodec codec, int type) {
  return codec == VideoCodec::h264 ? type == 7 || type == 8 : type >= 32 && type <= 34;
}

}  // namespace

std::optional<VideoCodec> codec_of(const std::uint8_t* payload, std::size_t length) {
  std::optional<VideoCodec> codec;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    if (codec || end - begin < 2) return;
    if ((begin[0] & 0x80) == 0 && (begin[0] & 0x1F) == 7) codec = VideoCodec::h264;
    if (begin[0] == 0x40 && begin[1] == 0x01) codec = VideoCodec::h265;
  });
  return codec;
}

bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length) {
  return frame_code <= CRKVFileReader::kLastCopiedCode && length >= sizeof rkv::kStartCode && payload[0] == 0 &&
         payload[1] == 0 && payload[2] == 0 && payload[3] == 1;
}

bool is_key_access_unit(VideoCodec codec, const std::uint8_t* payload, std::size_t length) {
  bool key = false;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    if (end == begin) return;
    const int type = nal_type(codec, begin);
    key = key || (codec == VideoCodec::h264 ? type == 5 : type >= 16 && type <= 21);
  });
  return key;
}

std::vector<std::uint8_t> parameter_sets_of(VideoCodec codec, const std::uint8_t* payload, std::size_t length) {
  std::vector<std::uint8_t> sets;
  for_each_nal(payload, length, [&](const std::uint8_t* begin, const std::uint8_t* end) {
    if (end == begin || !is_parameter_set(codec, nal_type(codec, begin))) return;
    sets.insert(sets.end(), std::begin(rkv::kStartCode), std::end(rkv::kStartCode));
    sets.insert(sets.end(), begin, end);
  });
  return sets;
}
