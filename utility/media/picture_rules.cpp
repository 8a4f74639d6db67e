#include "utility/media/picture_rules.h"

namespace utility {
namespace {

// Frame codes that mark H.265 pictures in versions 1 and 2.
bool h265_code(std::int32_t type) { return type >= 32 && type <= 34; }

// The NAL header bytes after each start code (three or four bytes) of the access unit.
template <class F>
void for_each_nal_header(const std::uint8_t* payload, std::size_t length, F&& f) {
  for (std::size_t i = 0; i + 3 < length; ++i) {
    if (payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 1) {
      f(payload + i + 3, length - i - 3);
      i += 2;
    }
  }
}

// An H.265 unit opens with a delimiter or parameter set whose second header byte is 0x01
// (layer 0, temporal id 1); no H.264 unit begins that way.
bool looks_like_h265(const std::uint8_t* payload, std::size_t length) {
  bool h265 = false;
  bool first = true;
  for_each_nal_header(payload, length, [&](const std::uint8_t* nal, std::size_t left) {
    if (!first) return;
    first = false;
    if (left < 2) return;
    const int type = (nal[0] >> 1) & 0x3F;
    h265 = (type >= 32 && type <= 35) && nal[1] == 0x01 && (nal[0] & 0x80) == 0;
  });
  return h265;
}

}  // namespace

bool holds_key_picture(const std::uint8_t* payload, std::size_t length, bool h265) {
  bool key = false;
  for_each_nal_header(payload, length, [&](const std::uint8_t* nal, std::size_t) {
    if (h265) {
      const int type = (nal[0] >> 1) & 0x3F;
      key = key || (type >= 16 && type <= 21);
    } else {
      key = key || (nal[0] & 0x1F) == 5;
    }
  });
  return key;
}

bool is_picture(std::int32_t version, std::int32_t type) {
  if (version == 3) return type == 0 || type == 1;
  return (type >= 0 && type <= 2) || h265_code(type);
}

bool is_key_picture(std::int32_t version, const playback_frame_info_& frame) {
  if (!is_picture(version, frame.type)) return false;
  if (version == 3) return frame.type == 1;
  if (!frame.data || frame.length <= 0) return false;
  const auto length = static_cast<std::size_t>(frame.length);
  return holds_key_picture(frame.data, length,
                           h265_code(frame.type) || looks_like_h265(frame.data, length));
}

}  // namespace utility
