#pragma once
#include <string_view>

#include "converter/core/job_state.h"

// Walks the recording once, copying every payload into the raw stream file (the recording's
// path with ".h265" appended), and tells whether any frame carries an H.265 frame code.
// Sets the current base name of `state` to the recording's file name without extension.
// The stream file is left behind for every recording that opens; the caller removes it when
// it is not needed.
bool IsRkvH265(std::wstring_view recording_path, JobState& state);
