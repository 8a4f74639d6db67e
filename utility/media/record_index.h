#pragma once
// The recorder's seek index rule, shared with the repair of recordings.
#include "rkv/record_index.h"

namespace utility {

using rkv::map_frame_type;
using rkv::record_index_t;

}  // namespace utility
