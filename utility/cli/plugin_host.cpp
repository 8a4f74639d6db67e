#include <nexa/bio.h>

#include "utility/cli/commands.h"

namespace cli {

bool plugin_ready(const char* uid) {
  // The first load request makes nexa read utility-cli_libs.x beside the program.
  static const bool loaded = (_bio_load_lib_(nullptr), true);
  (void)loaded;
  if (_bio_query_type_(uid) != nullptr) return true;
  fail(std::string("the component type ") + uid +
       " is not registered: the list file beside utility-cli (utility-cli_libs.x) must name the "
       "library that provides it (utility.dll, yuvbitmap.dll)");
  return false;
}

}  // namespace cli
