#pragma once
// The program's arguments as wide texts: decoded from UTF-8 bytes on POSIX (any byte survives,
// see text.h), taken from the wide command line on Windows so no ANSI conversion loses them.
#include <string>
#include <vector>

namespace platform {

std::vector<std::wstring> command_line_arguments(int argc, char** argv);

}  // namespace platform
