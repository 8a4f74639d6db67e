/*
 * Takes the arguments as wide text from the process's own command line, split by
 * CommandLineToArgvW. Only if that fails are argv's ANSI texts converted instead.
 */
#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/text.h"

namespace platform {

std::vector<std::wstring> command_line_arguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.emplace_back(wide[i]);
    // The whole array is a single block, released by one LocalFree.
    LocalFree(wide);
    return arguments;
  }
  for (int i = 0; i < argc; ++i) arguments.push_back(wide_from_ansi(argv[i]));
  return arguments;
}

}  // namespace platform
