/*
 * Sends narrow text to an attached debugger; a null text is ignored.
 */
#include "platform/debug_output.h"

#include <windows.h>

namespace platform {

void debug_output(const char* text) {
  if (text) OutputDebugStringA(text);
}

}  // namespace platform
