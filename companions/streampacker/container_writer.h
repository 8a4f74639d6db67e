#pragma once
// Writes access units into a container file by stream copy with libavformat: AVI, MP4 or
// Matroska, chosen by the output's extension (AVI for any other).
//
// AVI is a constant-rate container: its time base is one frame interval, a packet's time is
// its frame number, and the frames a gap skips are written as empty ones, so the video lasts as
// long as the recording. MP4 and Matroska keep each frame's own time in milliseconds.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "converter/core/access_units.h"
#include "converter/core/frame_timing.h"

namespace streampacker {

enum class Container { avi, mp4, matroska };

// By the extension of the output's file name, ignoring case.
Container container_for(const std::wstring& output_path);

struct VideoSetup {
  VideoCodec codec = VideoCodec::h264;
  std::vector<std::uint8_t> parameter_sets;  // in start-code form
  int width = 0;
  int height = 0;
  FrameRate rate;
};

// The picture size the parameter sets and the first picture tell; false when they do not.
bool read_picture_size(VideoSetup& setup, const std::uint8_t* access_unit, std::size_t length);

class ContainerWriter {
 public:
  ContainerWriter();
  ~ContainerWriter();
  ContainerWriter(const ContainerWriter&) = delete;
  ContainerWriter& operator=(const ContainerWriter&) = delete;

  // Starts the container in `file` (open for writing, kept open; the caller closes it after
  // finish()). False with `error` set when libavformat refuses.
  bool open(std::FILE* file, Container container, const VideoSetup& setup, std::string& error);
  // One access unit as one packet at `time_ms` (the recording's millisecond time).
  bool write(const std::uint8_t* access_unit, std::size_t length, std::uint64_t time_ms, bool key, std::string& error);
  // Writes the container's index and trailer and flushes.
  bool finish(std::string& error);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace streampacker
