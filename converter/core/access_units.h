#pragma once
// What the payloads of a recording say about its video: every video payload is an access unit
// in start-code form, read by the one reader of that form (codec, key pictures, parameter sets).
#include <cstddef>
#include <cstdint>

#include "rkv/access_units.h"

using VideoCodec = rkv::video_codec_t;
using rkv::codec_of;
using rkv::is_key_access_unit;
using rkv::parameter_sets_of;

// True for a payload that is an access unit: it begins with a start code and its frame code is
// one the converter copies. Other records (audio, private data) are not video.
bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length);
