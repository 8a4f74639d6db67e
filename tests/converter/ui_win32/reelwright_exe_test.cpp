// The shipped program: started as a user starts it, its window appears, and closing it ends the
// program.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/win32/impl.h"
#include "tests/converter/ui_win32/dialog_driver.h"
#include "tests/support/tool_folder.h"

namespace {

struct Search {
  DWORD process_id;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK match_window(HWND window, LPARAM context) {
  auto& wanted = *reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, 16);
  // "#32770" is the class of every dialog window.
  if (owner != wanted.process_id || std::wstring(class_name) != L"#32770") return TRUE;
  if (win32test::window_text(window) != wanted.caption) return TRUE;
  // A dialog box is shown only once all its controls exist and it has initialised; before that its
  // controls may still be without their texts.
  if (!IsWindowVisible(window)) return TRUE;
  wanted.found = window;
  return FALSE;
}

// The shown dialog window with this caption that belongs to the given process: other test programs
// running at the same time show dialogs with the same caption.
HWND find_window_of(DWORD process_id, const wchar_t* caption) {
  Search search{process_id, caption, nullptr};
  EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND wait_for_window(DWORD process_id, const wchar_t* caption, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HWND found = find_window_of(process_id, caption)) return found;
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
  HWND window = wait_for_window(GetProcessId(process->impl().process), caption, std::chrono::seconds(30));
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
