/*
 * Returns status::not_ready, the body of every placeholder slot for operations not built yet.
 */
#include "utility/component_type.h"

namespace utility {

std::int32_t not_ready_slot() { return status::not_ready; }

}  // namespace utility
