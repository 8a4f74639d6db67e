/*
 * Converts a narrow path to the platform's path, widening it from the ANSI code page on Windows.
 */
#include "utility/file_path.h"

#include "platform/text.h"

namespace utility {

platform::Path path_from_narrow(const char* text) {
#ifdef _WIN32
  return platform::Path(platform::wide_from_ansi(text));
#else
  return platform::Path(text);
#endif
}

}  // namespace utility
