#pragma once
// What the payloads of a recording say about its video: every video payload is an access unit
// in start-code form, and its NAL units tell the codec (by the parameter sets), whether it
// holds a key picture, and the parameter sets a container keeps as the stream's set-up data.
#include <cstdint>
#include <optional>
#include <vector>

enum class VideoCodec { h264, h265 };

// The first parameter set among the access unit's NAL units decides: an H.264 sequence
// parameter set, or an H.265 video parameter set (neither NAL header can be read as the
// other). Nothing when the unit holds no parameter set.
std::optional<VideoCodec> codec_of(const std::uint8_t* payload, std::size_t length);

// True for a payload that is an access unit: it begins with a start code and its frame code is
// one the converter copies. Other records (audio, private data) are not video.
bool is_video_payload(std::uint32_t frame_code, const std::uint8_t* payload, std::size_t length);

// True when the access unit holds an IDR picture (H.264) or an IRAP picture (H.265).
bool is_key_access_unit(VideoCodec codec, const std::uint8_t* payload, std::size_t length);

// The unit's parameter sets (H.264 SPS and PPS; H.265 VPS, SPS and PPS), each behind a
// four-byte start code, in the order they appear; empty when it holds none.
std::vector<std::uint8_t> parameter_sets_of(VideoCodec codec, const std::uint8_t* payload, std::size_t length);
