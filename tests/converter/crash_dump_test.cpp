// Runs a program that installs the crash handler and faults on purpose, in a temporary working
// directory, and looks at what it leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "tools/rkvwriter/rkv_writer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Exit status of the program run in `folder`, -1 when it could not be started, -2 when it did
// not end in time (Windows).
int run_in(const platform::Path& folder, const char* argument) {
  const platform::Path program = platform::executable_path().parent_path() / "crash_on_purpose"
#ifdef _WIN32
                                 ".exe"
#endif
      ;
#ifdef _WIN32
  std::wstring command = L"\"" + program.wstring() + L"\"";
  if (argument != nullptr) command += L" " + std::wstring(argument, argument + std::strlen(argument));  // ASCII
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    return -1;
  }
  // Wine writes a minidump through its server, a few bytes of the process's memory at a time:
  // on a busy machine that takes a minute or more, so the wait is generous (but bounded).
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, 300'000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
    code = static_cast<DWORD>(-2);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
#else
  const pid_t child = fork();
  if (child == 0) {
    rlimit no_core{0, 0};  // keep core files out of the test folder
    setrlimit(RLIMIT_CORE, &no_core);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
#endif
}

std::vector<platform::Path> dumps_in(const platform::Path& folder) {
  std::vector<platform::Path> dumps;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) dumps.push_back(entry.path());
  return dumps;
}

TEST(CrashDump, FaultLeavesOneDumpNamedAfterTheLocalTime) {
  testsupport::TempDir folder;
  const std::time_t before = std::time(nullptr);
  const int status = run_in(folder.path(), nullptr);
  const std::time_t after = std::time(nullptr);
  ASSERT_NE(status, -1);
  ASSERT_NE(status, -2) << "the faulting program did not end";
  EXPECT_NE(status, 0);

  const auto dumps = dumps_in(folder.path());
  ASSERT_EQ(dumps.size(), 1u);
  const std::string name = dumps[0].filename().string();
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(name, parts, std::regex(R"(rk_(\d{4})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d{2})\.dmp)")))
      << name;
  // The name is the local time of the crash, between the moments before and after the run.
  std::tm stamp{};
  stamp.tm_year = std::stoi(parts[1]) - 1900;
  stamp.tm_mon = std::stoi(parts[2]) - 1;
  stamp.tm_mday = std::stoi(parts[3]);
  stamp.tm_hour = std::stoi(parts[4]);
  stamp.tm_min = std::stoi(parts[5]);
  stamp.tm_sec = std::stoi(parts[6]);
  stamp.tm_isdst = -1;
  const std::time_t crash = std::mktime(&stamp);
  EXPECT_GE(crash, before - 1);
  EXPECT_LE(crash, after + 1);

  const rkvtools::Bytes dump = rkvtools::read_file(dumps[0]);
  const std::string text(dump.begin(), dump.end());
#ifdef _WIN32
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(0, 4), "MDMP");
#else
  EXPECT_EQ(status, 128 + SIGSEGV);  // the fault still ends the process as the system would
  EXPECT_EQ(text.rfind("signal 11 (SEGV)", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("fault address 0x0\n"), std::string::npos);
  EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
  EXPECT_NE(text.find("crash_on_purpose"), std::string::npos);  // the faulting program's frames
  EXPECT_NE(text.find("memory map:\n"), std::string::npos);
  EXPECT_NE(text.find("[stack]"), std::string::npos);
#endif
}

#ifndef _WIN32
// The handler needs a stack of its own to report an overflow, on every thread that can have one.
TEST(CrashDump, StackOverflowOnAnotherThreadIsReported) {
  testsupport::TempDir folder;
  const int status = run_in(folder.path(), "--overflow-on-thread");
  EXPECT_EQ(status, 128 + SIGSEGV);
  const auto dumps = dumps_in(folder.path());
  ASSERT_EQ(dumps.size(), 1u) << "no report was written";
  const rkvtools::Bytes dump = rkvtools::read_file(dumps[0]);
  const std::string text(dump.begin(), dump.end());
  EXPECT_EQ(text.rfind("signal 11 (SEGV)", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
}
#endif

TEST(CrashDump, NoFaultNoDump) {
  testsupport::TempDir folder;
  EXPECT_EQ(run_in(folder.path(), "--no-fault"), 0);
  EXPECT_TRUE(dumps_in(folder.path()).empty());
}

}  // namespace
