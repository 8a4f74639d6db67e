#include "platform/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// localtime_r is not async-signal-safe, so the offset of local time from UTC is read when the
// handler is installed and the handler does the calendar arithmetic itself. A change of daylight
// saving time between install and crash shifts the file name by that hour.
long utc_offset_seconds = 0;

// Room to run the handler when the fault was a stack overflow: the main thread's, and the size
// given to every other thread's.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
alignas(16) char alternate_stack[kAlternateStackSize];

struct Civil {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
Civil civil_from_seconds(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = static_cast<long long>(year_of_era) + era * 400 + (month <= 2);
  return {year, month, day, static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
          static_cast<unsigned>(rest % 60)};
}

// Minimal formatting into a fixed buffer: no allocation, no locale, no stdio.
class Line {
 public:
  Line& text(const char* s) {
    while (*s != '\0' && used_ < sizeof buffer_) buffer_[used_++] = *s++;
    return *this;
  }
  Line& number(unsigned long long value, unsigned base = 10, unsigned width = 1) {
    char digits[32];
    unsigned n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0 && n < sizeof digits);
    while (n < width && n < sizeof digits) digits[n++] = '0';
    while (n > 0 && used_ < sizeof buffer_) buffer_[used_++] = digits[--n];
    return *this;
  }
  const char* c_str() {
    buffer_[used_ < sizeof buffer_ ? used_ : sizeof buffer_ - 1] = '\0';
    return buffer_;
  }
  void write_to(int fd) const {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd, buffer_ + done, used_ - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  char buffer_[512];
  std::size_t used_ = 0;
};

void copy_file_to(const char* path, int out) {
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
    if (::write(out, buffer, static_cast<std::size_t>(n)) != n) break;
  }
  ::close(in);
}

void remove_handler() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal_number : kFatalSignals) sigaction(signal_number, &default_action, nullptr);
}

void write_crash_dump(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  remove_handler();

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const Civil t = civil_from_seconds(static_cast<long long>(now.tv_sec) + utc_offset_seconds);
  Line name;
  name.text("./rk_").number(static_cast<unsigned long long>(t.year), 10, 4).text("_").number(t.month, 10, 2)
      .text("_").number(t.day, 10, 2).text("_").number(t.hour, 10, 2).text("_").number(t.minute, 10, 2)
      .text("_").number(t.second, 10, 2).text(".dmp");

  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    Line head;
    head.text("signal ").number(static_cast<unsigned>(signal_number)).text(" (").text(sigabbrev_np(signal_number))
        .text("), code ").number(static_cast<unsigned>(info->si_code)).text(", fault address 0x")
        .number(reinterpret_cast<std::uintptr_t>(info->si_addr), 16).text("\nprocess ")
        .number(static_cast<unsigned>(getpid())).text(", thread ").number(static_cast<unsigned long long>(syscall(SYS_gettid)))
        .text("\n\nbacktrace:\n");
    head.write_to(fd);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    Line maps;
    maps.text("\nmemory map:\n");
    maps.write_to(fd);
    copy_file_to("/proc/self/maps", fd);
    ::close(fd);
  }

  errno = saved_errno;
  // With the default action back in place, the same signal now ends the process as it would
  // have without us (with a core dump where the system allows it).
  raise(signal_number);
}

}  // namespace

void install_crash_dump_handler() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) utc_offset_seconds = local.tm_gmtoff;

  // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
  void* warm_up[1];
  backtrace(warm_up, 1);

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = write_crash_dump;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

CrashDumpStack::CrashDumpStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;  // has one
  void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, kAlternateStackSize);
    return;
  }
  memory_ = memory;
}

CrashDumpStack::~CrashDumpStack() {
  if (memory_ == nullptr) return;
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  sigaltstack(&none, nullptr);
  ::munmap(memory_, kAlternateStackSize);
}

}  // namespace platform
