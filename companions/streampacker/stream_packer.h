#pragma once
// The packer: reads an rkv recording (versions 1 to 3), takes its video access units and writes
// them into a container file by stream copy (no re-encoding): H.264 or H.265 as the parameter
// sets in the stream tell, each packet at its frame's own time from the recording. AVI by
// default; MP4 and Matroska by the output's extension (container_writer.h).
//
// The output is written under a temporary name beside it and put in place only when complete,
// so a failure leaves a file already there unchanged. Success means every access unit of the
// recording went into the output as one packet of a codec recognised from its parameter sets.
//
// It reports on `markers` with the converter's marker lines (converter/core/marker_line.h), each
// flushed: progress while it works, the value 100 once at the end on success, an error line on
// failure.
#include <atomic>
#include <cstdio>
#include <string>

namespace streampacker {

// The exit status: 0 when the output is in place, 1 on failure, 130 when `stop` was set.
int pack(const std::wstring& recording, const std::wstring& output, std::FILE* markers, const std::atomic<bool>& stop);

}  // namespace streampacker
