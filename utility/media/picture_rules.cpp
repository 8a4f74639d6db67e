#include "utility/media/picture_rules.h"

#include "rkv/access_units.h"
#include "rkv/format.h"

namespace utility {
namespace {

// An H.265 unit opens with a delimiter or parameter set whose second header byte is 0x01
// (layer 0, temporal id 1); no H.264 unit begins that way.
bool looks_like_h265(const std::uint8_t* payload, std::size_t length) {
  bool h265 = false;
  bool first = true;
  rkv::for_each_nal(payload, length, [&](const std::uint8_t* nal, const std::uint8_t* end) {
    if (!first) return;
    first = false;
    if (end - nal < 2) return;
    const int type = rkv::nal_type(rkv::video_codec_t::h265, nal[0]);
    h265 = (type >= 32 && type <= 35) && nal[1] == 0x01 && (nal[0] & 0x80) == 0;
  });
  return h265;
}

}  // namespace

bool is_key_picture(std::int32_t version, const playback_frame_info_& frame) {
  if (!rkv::is_reported_picture(version, frame.type)) return false;
  if (version == 3) return frame.type == rkv::reported_type::key_picture;
  if (!frame.data || frame.length <= 0) return false;
  const auto length = static_cast<std::size_t>(frame.length);
  const bool h265 = rkv::is_h265_code(static_cast<std::uint32_t>(frame.type)) ||
                    looks_like_h265(frame.data, length);
  return rkv::is_key_access_unit(h265 ? rkv::video_codec_t::h265 : rkv::video_codec_t::h264,
                                 frame.data, length);
}

}  // namespace utility
