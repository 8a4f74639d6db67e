/*
 * Gives local_recover_t its recover operation, which ignores its object and returns ok.
 */
#include "utility/media/local_recover.h"

#include "utility/components.h"

namespace utility {

std::int32_t local_recover_t::recover(void* /*object*/) { return status::ok; }

}  // namespace utility
