#pragma once
// The packer: reads an rkv recording (versions 1 to 3), takes its video access units and has
// ffmpeg pack them into an AVI file without re-encoding ("-c:v copy"), the elementary stream
// going through a pipe into ffmpeg's standard input.
//
// It reports on `markers` with the converter's marker lines (converter/core/marker_line.h), each
// flushed: progress while it works, the value 100 once at the end on success, an error line on
// failure.
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace streampacker {

// The exit status: 0 only when ffmpeg succeeded and the AVI file exists.
int pack(const std::wstring& recording, const std::wstring& avi, const platform::Path& ffmpeg, std::FILE* markers);

}  // namespace streampacker
