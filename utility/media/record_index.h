#pragma once
// The recorder's seek index rule, shared with the repair of recordings.
#include "rkv/frame_types.h"
#include "rkv/record_index.h"

namespace utility {

namespace stored_type = rkv::stored_type;
using rkv::map_frame_type;
using rkv::record_index_t;

}  // namespace utility
