#pragma once
// Completes a version 3 recording whose writing failed part-way (a full disk, an I/O error).
// The bytes on disk are then a prefix of what the recorder meant to write: the file is cut
// back to its last complete frame record, the index keeps the entries whose frames survived,
// and the index, its trailer and the header with the times of the surviving frames are written.
// When even those few bytes do not fit, the last interval of frames is given up for them, and
// so on back to an empty recording.
#include <cstdint>

#include "platform/files.h"
#include "rkv/format.h"
#include "utility/media/record_index.h"

namespace utility {

// True when the file ends as a complete recording again.
bool salvage_recording(const platform::Path& path, rkv::RkVideoFileHead_V3 head,
                       record_index_t& index, std::uint64_t first_time);

}  // namespace utility
