// Installs the crash handler exactly as the converter's programs do, then faults.
#include "platform/crash_dump.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <thread>

namespace {
volatile int* volatile nowhere = nullptr;
volatile unsigned depth_limit = ~0u;

// Recursion that cannot be turned into a loop, until the stack runs out.
unsigned deep(unsigned n) {
  volatile char frame[512];
  frame[0] = static_cast<char>(n);
  if (n >= depth_limit) return 0;
  return deep(n + 1) + static_cast<unsigned>(frame[0]);
}
}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // No error dialog or debugger once the dump is written and the fault repeats.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
  platform::install_crash_dump_handler();
  if (argc > 1 && std::strcmp(argv[1], "--no-fault") == 0) return 0;
  if (argc > 1 && std::strcmp(argv[1], "--overflow-on-thread") == 0) {
    // As the converter's job threads do: each makes its crash handler stack first.
    std::thread([] {
      const platform::CrashDumpStack crash_stack;
      deep(0);
    }).join();
    return 0;
  }
  *nowhere = 42;
  return 0;
}
