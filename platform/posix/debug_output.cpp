/*
 * Drops the text: this side has no channel to a debugger.
 */
#include "platform/debug_output.h"

namespace platform {

void debug_output(const char*) {}

}  // namespace platform
