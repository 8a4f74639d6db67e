#pragma once
// A narrow path text as the platform's path: the user's code page on Windows, the file
// system's bytes elsewhere.
#include "platform/files.h"

namespace utility {

platform::Path path_from_narrow(const char* text);

}  // namespace utility
