/*
 * Decodes every argv entry, including the program name, from UTF-8 into wide text, keeping the
 * order.
 */
#include "platform/arguments.h"

#include "platform/text.h"

namespace platform {

std::vector<std::wstring> command_line_arguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(wide_from_utf8(argv[i]));
  return arguments;
}

}  // namespace platform
