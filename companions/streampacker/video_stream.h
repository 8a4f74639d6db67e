#pragma once
// What the packer needs to know about a recording's video before it hands it to ffmpeg.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace streampacker {

enum class VideoCodec { h264, h265 };

// What a run of access units in start-code form tells about their codec: the first parameter
// set found decides (an H.264 sequence parameter set, or an H.265 video parameter set; neither
// NAL header can be read as the other). Nothing when no parameter set is among them.
std::optional<VideoCodec> codec_of(const std::uint8_t* payload, std::size_t length);

// A frame rate as ffmpeg takes it ("25" or "30000/1001"), from the millisecond timestamps of
// consecutive frames; 25 when they say nothing usable.
std::string frame_rate_of(const std::vector<std::uint64_t>& timestamps);

// True for a payload that is an access unit: it begins with a start code and its frame code
// is one the converter copies.
bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length);

}  // namespace streampacker
