#pragma once
// Where nexa looks for the libraries it is asked to load, and the name of the list file of
// libraries to load at start.
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace nexa {

// The list file beside the program: the program's file name with its extension (if any)
// replaced by "_libs.x". Only the file name's extension counts, never a dot in a folder name.
platform::Path list_file_path(const platform::Path& executable);

// Where a program's list file is looked for, in order: beside the program, then (when given)
// in the private folder of the installed programs' libraries, under the same file name.
std::vector<platform::Path> list_file_candidates(const platform::Path& executable,
                                                 const platform::Path& private_dir);

// The names to hand to the system's loader, in order, for a library asked for by name.
// With map_dll_names (the Linux build) a name ending in ".dll" means libNAME.so, looked up in
// the private folder (when given), beside nexa, then beside the program, then by the system's
// search; a name with a folder keeps its folder. Every other name is used as given.
std::vector<std::string> library_candidates(std::string_view name, const platform::Path& private_dir,
                                            const platform::Path& nexa_dir,
                                            const platform::Path& executable_dir,
                                            bool map_dll_names);

}  // namespace nexa
