#pragma once
// The packer's view of a recording's video: the codec rule shared with the converter's reader.
#include "converter/core/access_units.h"

namespace streampacker {

using VideoCodec = ::VideoCodec;
using ::codec_of;
using ::is_video_payload;

}  // namespace streampacker
