#pragma once
#include <string>
#include <string_view>

#include "converter/core/frame_timing.h"
#include "converter/core/job_state.h"

// What the job learns from walking a recording once.
struct RecordingWalk {
  bool h265 = false;  // StreamSummary::is_h265()
  // The raw stream file made beside the recording, every payload in it; empty when the
  // recording did not open. Its name is the recording's path with ".h265" appended unless a
  // file of that name exists: then another free name beside it (create_beside).
  std::wstring stream_path;
  bool stream_complete = false;  // the file took every payload of the walk
  bool stopped = false;          // the job's cancel request ended the walk early
  FrameRate rate;                // the recording's own frame rate
  double seconds = 0;            // the video's length at that rate
};

// Walks the recording once, copying every payload into a raw stream file made for it, and tells
// whether its video is H.265. Sets the current base name of `state` to the recording's file
// name without extension. The stream file is left behind for every recording that opens; the
// caller removes it when it is not needed. No existing file is deleted or overwritten.
// `stream_base` is where the stream file's name starts (the recording's path when empty): a
// recording on read-only media gets its stream file in the output folder.
RecordingWalk WalkRkv(std::wstring_view recording_path, JobState& state, std::wstring_view stream_base = {});

// WalkRkv's answer alone.
bool IsRkvH265(std::wstring_view recording_path, JobState& state);
