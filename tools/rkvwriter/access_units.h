#pragma once
// Cuts an elementary stream in start-code form into access units, as a camera would hand them
// to its recorder. The stream must carry access unit delimiters (x264/x265 "aud=1"): each access
// unit then begins with 00 00 00 01 and its delimiter.
#include <vector>

#include "tools/rkvwriter/rkv_writer.h"

namespace rkvtools {

enum class Codec { h264, h265 };

std::vector<Bytes> split_access_units(const Bytes& stream, Codec codec);

// True when the access unit holds an IDR (H.264) or IRAP (H.265) picture.
bool is_key_access_unit(const Bytes& access_unit, Codec codec);

}  // namespace rkvtools
