#pragma once
// The pictures a decoder can start from, as the playback component hands them out (whether a
// frame is a picture at all is rkv::is_reported_picture).
//
// Version 3 says it in the frame code (the recorder stores key pictures as 1 or 2, reported
// as 1, and other pictures as 0). Versions 1 and 2 carry codes that writers chose freely
// (pictures are 0 to 2, H.265 ones 32 to 34), so there the access unit itself tells whether it
// holds an IDR (H.264) or IRAP (H.265) picture.
#include <cstddef>
#include <cstdint>

#include "utility/media/playback_frame_info.h"

namespace utility {

// A picture a decoder can start from. Versions 1 and 2 need the payload to tell.
bool is_key_picture(std::int32_t version, const playback_frame_info_& frame);

}  // namespace utility
