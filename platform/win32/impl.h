#pragma once
// What the Win32 side keeps behind the platform layer's process and event objects.
#include <windows.h>

#include "platform/event.h"
#include "platform/process.h"

namespace platform {

struct Process::Impl {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
};

struct AutoResetEvent::Impl {
  HANDLE event = nullptr;
};

}  // namespace platform
