#include "platform/crash_dump.h"

#include <windows.h>
// dbghelp.h needs the types of windows.h first.
#include <dbghelp.h>

#include <cwchar>

namespace platform {
namespace {

LONG WINAPI write_crash_dump(EXCEPTION_POINTERS* exception) {
  // Taken away first: a fault while dumping goes straight to the system.
  SetUnhandledExceptionFilter(nullptr);

  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t name[MAX_PATH] = {};
  std::swprintf(name, MAX_PATH, L".\\rk_%04d_%02d_%02d_%02d_%02d_%02d.dmp", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);

  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info{};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = TRUE;  // the information lies in the dumped process, which is this one
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr,
                      nullptr);
    CloseHandle(file);
  }
  // Resume at the fault: it happens again, and with no filter left the system ends the process.
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void install_crash_dump_handler() { SetUnhandledExceptionFilter(write_crash_dump); }

// The unhandled-exception filter runs on the faulting thread's own stack, with the room the
// system keeps for a stack overflow.
CrashDumpStack::CrashDumpStack() = default;
CrashDumpStack::~CrashDumpStack() = default;

}  // namespace platform
