#pragma once
// The program's safety net: when a fault or an unhandled exception ends the process, a dump file
// named rk_YYYY_MM_DD_hh_mm_ss.dmp (local time of the crash) is written into the working
// directory first. On Windows it is a minidump; on POSIX a text report made with async-signal-
// safe calls only: the signal, the fault address, the thread id, a backtrace of the faulting
// thread and the process's memory map.
//
// The handler removes itself before it writes anything, so a fault during the dump is left to the
// system; afterwards the fault takes its default course (on POSIX a core dump where the system
// allows one).
namespace platform {

void install_crash_dump_handler();

// Gives the calling thread, for as long as the object lives, the room the crash handler needs to
// run when that thread's own stack has overflowed. On POSIX the handler runs on an alternate
// signal stack, which every thread needs one of its own; Windows needs nothing of this kind.
// Make one at the top of every long-lived thread the program starts.
class CrashDumpStack {
 public:
  CrashDumpStack();
  ~CrashDumpStack();
  CrashDumpStack(const CrashDumpStack&) = delete;
  CrashDumpStack& operator=(const CrashDumpStack&) = delete;

 private:
  void* memory_ = nullptr;
};

}  // namespace platform
