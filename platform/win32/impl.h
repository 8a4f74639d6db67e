#pragma once
// What the Win32 side keeps behind the platform layer's process and event objects, and the
// helpers its files share.
#include <windows.h>

#include "platform/event.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {

struct Process::Impl {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
};

struct AutoResetEvent::Impl {
  HANDLE event = nullptr;
};

// The full path of a loaded module (null: the program itself), however long it is.
Path module_file_path(HMODULE module);

}  // namespace platform
