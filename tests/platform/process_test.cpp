/*
 * Runs the built helper program as a child to check argument passing, exit codes, termination and
 * pipe plumbing. It also checks auto-reset events, the combined process-and-event wait,
 * command-line quoting and the local clock on their own. Each start passes the helper's own path
 * as argument zero, so the command it runs sits at index one. Whenever a pipe end is handed to a
 * child, the parent's copy of that end must be closed, or reads never see the end.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/pipe.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "tests/support/tool_folder.h"

namespace {

using platform::ChildStream;
using platform::Pipe;
using platform::Process;

const platform::Path kTool = testsupport::built_program("fake_tool");

// Runs the stand-in with the arguments and returns everything it wrote to standard output.
std::string output_of(const std::vector<std::wstring>& arguments, int* exit_code = nullptr) {
  auto pipe = Pipe::create();
  EXPECT_TRUE(pipe);
  platform::StandardStreams streams;
  streams.output = ChildStream::of(pipe->write_end());
  auto process = Process::start(kTool, arguments, streams);
  EXPECT_TRUE(process);
  pipe->close_write_end();  // our copy; the child's keeps the pipe open until it ends
  std::string out;
  char buffer[4096];
  // The pipe is drained until read returns zero or less, which happens only once every write end
  // is closed. Reading before wait keeps a child with much output from blocking on a full pipe
  // while we wait on it.
  for (std::ptrdiff_t n; (n = pipe->read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  process->wait();
  // A missing exit code is reported as -1.
  if (exit_code) *exit_code = process->exit_code().value_or(-1);
  return out;
}

TEST(Process, ArgumentsArriveIntactWithoutAShell) {
  const std::vector<std::wstring> awkward = {
      L"plain", L"with space", L"", L"tab\there", L"quote\"inside", L"trailing backslash\\",
      L"back\\\\\"slashes", L"$HOME;echo x|y>z", L"录像 文件.rkv", L"*?"};
  // The helper's echo command prints every argument after it on its own line. So the expected text
  // is each awkward argument in UTF-8 plus a newline; the empty one yields a bare newline, and the
  // shell characters must arrive literally.
  std::vector<std::wstring> arguments = {kTool.wstring(), L"echo"};
  arguments.insert(arguments.end(), awkward.begin(), awkward.end());
  std::string expected;
  for (const auto& argument : awkward) expected += platform::utf8_from_wide(argument) + "\n";
  EXPECT_EQ(output_of(arguments), expected);
}

TEST(Process, ReportsTheExitCode) {
#ifdef _WIN32
  const int codes[] = {0, 1, 7, 259};  // 259 is STILL_ACTIVE: an ended process may return it too
#else
  // POSIX keeps only the low 8 bits of an exit status, so every code here stays below 256.
  const int codes[] = {0, 1, 7, 200};
#endif
  for (int code : codes) {
    int seen = -1;
    output_of({kTool.wstring(), L"exit", std::to_wstring(code)}, &seen);
    EXPECT_EQ(seen, code);
  }
}

TEST(Process, MissingProgramDoesNotStart) {
  testsupport::TempDir dir;
  std::string why;
  // The fresh temporary folder guarantees the program is absent, so start must return null and
  // leave a reason in why.
  EXPECT_EQ(Process::start(dir / "missing", {L"missing"}, {}, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST(Process, TerminateEndsARunningProcessAndNotAnEndedOne) {
  auto process = Process::start(kTool, {kTool.wstring(), L"sleep", L"60000"}, {});
  ASSERT_TRUE(process);
  // While the child sleeps, exit_code is empty and a 50 ms wait_for times out with false.
  EXPECT_FALSE(process->exit_code());
  EXPECT_FALSE(process->wait_for(50));
  process->terminate(3);
  EXPECT_TRUE(process->wait_for(10000));
  const auto code = process->exit_code();
  ASSERT_TRUE(code);
  process->terminate(4);  // ended: nothing happens, the code stays
  EXPECT_EQ(process->exit_code(), code);
}

TEST(Pipe, PeekShowsWaitingBytesWithoutTakingThem) {
  auto pipe = Pipe::create();
  ASSERT_TRUE(pipe);
  // peek counts waiting bytes without consuming them: 0 when empty, 5 after the write, and 2 after
  // reading 3 of the 5.
  EXPECT_EQ(pipe->peek(), 0u);
  ASSERT_TRUE(pipe->write("hello", 5));
  EXPECT_EQ(pipe->wait_readable(1000), 5u);
  EXPECT_EQ(pipe->peek(), 5u);
  char buffer[8] = {};
  EXPECT_EQ(pipe->read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  EXPECT_EQ(pipe->peek(), 2u);
}

TEST(Pipe, ChildWritesReachTheReadEnd) {
  auto pipe = Pipe::create();
  ASSERT_TRUE(pipe);
  platform::StandardStreams streams;
  streams.output = ChildStream::of(pipe->write_end());
  auto process = Process::start(kTool, {kTool.wstring(), L"echo", L"from child"}, streams);
  ASSERT_TRUE(process);
  // Reading after wait works here because the eleven bytes fit easily in the pipe. wait_readable
  // gives the waiting count, which sizes the string so that one read takes it all.
  process->wait();
  const auto waiting = pipe->wait_readable(5000);
  ASSERT_TRUE(waiting);
  std::string text(*waiting, '\0');
  ASSERT_EQ(pipe->read(text.data(), text.size()), static_cast<std::ptrdiff_t>(text.size()));
  EXPECT_EQ(text, "from child\n");
}

TEST(Pipe, StandardInputFromAPipeEndsWhenWeCloseIt) {
  auto input = Pipe::create();
  auto output = Pipe::create();
  ASSERT_TRUE(input && output);
  platform::StandardStreams streams;
  streams.input = ChildStream::of(input->read_end());
  streams.output = ChildStream::of(output->write_end());
  auto process = Process::start(kTool, {kTool.wstring(), L"cat"}, streams);
  ASSERT_TRUE(process);
  // The child holds its own copies of these ends. Closing ours lets the child see the end of its
  // input and lets our read loop below end once the child exits.
  input->close_read_end();
  output->close_write_end();
  ASSERT_TRUE(input->write("abc", 3));
  input->close_write_end();  // the child holds no copy of it, so it sees the end
  std::string out;
  char buffer[64];
  for (std::ptrdiff_t n; (n = output->read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  EXPECT_TRUE(process->wait_for(10000));
  EXPECT_EQ(out, "abc");
}

TEST(AutoResetEvent, OneSetLetsOneWaitThrough) {
  platform::AutoResetEvent event;
  EXPECT_FALSE(event.wait_for(0));
  event.set();
  // The second set does not add a second pass: one wait succeeds and the next one times out. Then
  // reset clears a pending set.
  event.set();
  EXPECT_TRUE(event.wait_for(0));
  EXPECT_FALSE(event.wait_for(10));
  event.set();
  event.reset();
  EXPECT_FALSE(event.wait_for(0));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
  platform::AutoResetEvent event;
  std::atomic<bool> set{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The flag is raised before set, so a wake that finds it false would mean the wait returned
    // without the event.
    set = true;
    event.set();
  });
  EXPECT_TRUE(event.wait_for(10000));
  EXPECT_TRUE(set.load()) << "woken before the event was set";
  setter.join();
}

TEST(WaitForProcessAndEvent, ReturnsOnlyOnceBothHold) {
  auto process = Process::start(kTool, {kTool.wstring(), L"sleep", L"200"}, {});
  ASSERT_TRUE(process);
  platform::AutoResetEvent event;
  event.set();  // set early: the wait still needs the process to end
  platform::wait_for_process_and_event(*process, event);
  EXPECT_TRUE(process->exit_code());
  EXPECT_FALSE(event.wait_for(0)) << "the wait consumes the event";

  auto ended = Process::start(kTool, {kTool.wstring(), L"exit", L"0"}, {});
  ASSERT_TRUE(ended);
  ended->wait();
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    platform::wait_for_process_and_event(*ended, event);
    returned = true;
  });
  // The 100 ms pause gives the waiter time to return wrongly if an ended process alone were
  // enough. Setting the event afterwards must release it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load()) << "an ended process alone does not end the wait";
  event.set();
  waiter.join();
  EXPECT_TRUE(returned.load());
}

TEST(CommandLineText, QuotesAsTheCRuntimeParses) {
  struct Case {
    std::vector<std::wstring> arguments;
    std::wstring line;
  };
  // Arguments with spaces are quoted whole, and an empty one becomes two quotes. An inner quote
  // gets a backslash, and a trailing backslash is doubled so it cannot escape the closing quote. A
  // plain path is left bare.
  const Case cases[] = {
      {{L"C:\\Program Files\\Reel\\StreamPacker.exe", L"D:\\a b\\c.rkv"},
       L"\"C:\\Program Files\\Reel\\StreamPacker.exe\" \"D:\\a b\\c.rkv\""},
      {{L"tool", L"", L"x"}, L"tool \"\" x"},
      {{L"a\"b"}, L"\"a\\\"b\""},
      {{L"dir with space\\"}, L"\"dir with space\\\\\""},
      {{L"C:\\plain\\path"}, L"C:\\plain\\path"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::command_line_text(c.arguments), c.line);
}

// The fields are the C runtime's local time of the same moment, month and year not off by one.
TEST(LocalTime, IsTheLocalWallClock) {
  const std::time_t before = std::time(nullptr);
  const auto now = platform::local_time_now();
  const std::time_t after = std::time(nullptr);
  std::tm fields{};
  // The fields go back through mktime as local time, with year and month shifted back to the tm
  // conventions.
  fields.tm_year = now.year - 1900;
  fields.tm_mon = now.month - 1;
  fields.tm_mday = now.day;
  fields.tm_hour = now.hour;
  fields.tm_min = now.minute;
  fields.tm_sec = now.second;
  // A tm_isdst of -1 lets mktime work out daylight saving itself.
  fields.tm_isdst = -1;
  const std::time_t seen = std::mktime(&fields);
  // One second of slack on each side allows for the clock ticking over between the calls.
  EXPECT_GE(seen, before - 1);
  EXPECT_LE(seen, after + 1);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

}  // namespace
