// Installs the crash handler exactly as the converter's programs do, then faults.
#include "platform/crash_dump.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>

namespace {
volatile int* volatile nowhere = nullptr;
}

int main(int argc, char** argv) {
#ifdef _WIN32
  // No error dialog or debugger once the dump is written and the fault repeats.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
  platform::install_crash_dump_handler();
  if (argc > 1 && std::strcmp(argv[1], "--no-fault") == 0) return 0;
  *nowhere = 42;
  return 0;
}
