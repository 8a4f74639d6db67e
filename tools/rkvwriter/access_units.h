#pragma once
// The access units of an elementary stream as the fixtures and the demo store them, one payload
// each: cut by the one splitter of rkv/access_units.h, each with the 4-byte start code first.
#include <vector>

#include "rkv/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace rkvtools {

using Codec = rkv::video_codec_t;

std::vector<Bytes> split_access_units(const Bytes& stream, Codec codec);

// True when the access unit holds an IDR (H.264) or IRAP (H.265) picture.
inline bool is_key_access_unit(const Bytes& access_unit, Codec codec) {
  return rkv::is_key_access_unit(codec, access_unit.data(), access_unit.size());
}

}  // namespace rkvtools
