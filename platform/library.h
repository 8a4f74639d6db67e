#pragma once
// Shared libraries loaded at run time, and the file a piece of loaded code came from.
#include "platform/files.h"

namespace platform {

// Loads a library by the name given to the system's loader, which applies its own search
// rules to it (on Windows the name is in the ANSI code page). Null when it cannot be loaded;
// the reason is dropped.
void* load_library(const char* name);
// Loads a library by its full path.
void* load_library_at(const Path& path);
// True when the system accepted the release of the handle.
bool free_library(void* handle);
// Address of an exported symbol, or null.
void* library_symbol(void* handle, const char* name);

// Full path of the shared library (or program) that holds the given code or data address;
// empty when the system cannot tell.
Path module_path_of(const void* address);

}  // namespace platform
