// The shipped program: started as a user starts it, its window appears, and closing it ends the
// program.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "tests/converter/ui_win32/dialog_driver.h"
#include "tests/support/tool_folder.h"

namespace {

HWND wait_for_window(const wchar_t* caption, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // "#32770" is the class of every dialog window.
    if (HWND found = FindWindowW(L"#32770", caption)) return found;
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(ReelwrightExe, OpensItsWindowAndEndsWhenItCloses) {
  const auto program = testsupport::built_program("Reelwright");
  std::string error;
  const auto process = platform::Process::start(program, {program.wstring()}, {}, &error);
  ASSERT_TRUE(process) << error;
  const wchar_t* caption = L"录像文件转码工具V3.2-20180525";
  HWND window = wait_for_window(caption, std::chrono::seconds(30));
  if (window == nullptr) process->terminate(1);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(GetDlgItem(window, 1004), nullptr);
  EXPECT_EQ(win32test::window_text(GetDlgItem(window, 1003)), L"转码");

  PostMessageW(window, WM_CLOSE, 0, 0);
  const bool ended = process->wait_for(20000);
  if (!ended) process->terminate(1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(process->exit_code(), 0);
}

}  // namespace
