// The shipped program: started as a user starts it, its window appears, and closing it ends the
// program.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/win32/impl.h"
#include "tests/converter/ui_win32/dialog_driver.h"
#include "tests/converter/job_fixture.h"
#include "tests/support/temp_dir.h"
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

// The title with the build's version.
const wchar_t* const kCaption = L"录像文件转码工具V3.2-20180525 (" RW_VERSION ")";

// The shipped program, started as a user starts it; ended by force if a test leaves it running.
class ReelwrightExe : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  void start(const std::vector<std::wstring>& arguments) {
    const auto program = testsupport::built_program("Reelwright");
    std::string error;
    std::vector<std::wstring> command{program.wstring()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    process = platform::Process::start(program, command, {}, &error);
    ASSERT_TRUE(process) << error;
    process_id = GetProcessId(process->impl().process);
    window = wait_for_window(process_id, kCaption, std::chrono::seconds(30));
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    if (process && !process->exit_code()) process->terminate(1);
  }

  // Closes the window as its close box does and expects the program to end cleanly.
  void close_and_expect_a_clean_end() {
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(process->wait_for(20000));
    EXPECT_EQ(process->exit_code(), 0);
  }

  std::shared_ptr<platform::Process> process;
  DWORD process_id = 0;
  HWND window = nullptr;
};

TEST_F(ReelwrightExe, OpensItsWindowAndEndsWhenItCloses) {
  EXPECT_NE(GetDlgItem(window, 1004), nullptr);
  EXPECT_EQ(win32test::window_text(GetDlgItem(window, 1003)), L"转码");
  close_and_expect_a_clean_end();
}

// Recordings and folders named on the program's command line are listed as its window opens.
class ReelwrightExeWithFiles : public ReelwrightExe {
 protected:
  void SetUp() override {
    for (const char* name : {"ch01/0001.rkv", "ch02/0001.rkv", "ch02/notes.txt", "loose.rkv"}) {
      std::filesystem::create_directories((folder.path() / name).parent_path());
      jobtest::write_recording(folder.path() / name, false);
    }
    start({platform::wide_from_path(folder.path()), platform::wide_from_path(folder.path() / "ch01" / "0001.rkv")});
  }
  testsupport::TempDir folder;
};

TEST_F(ReelwrightExeWithFiles, ListsTheRecordingsOfItsCommandLine) {
  EXPECT_EQ(ListView_GetItemCount(GetDlgItem(window, 1004)), 3);  // the repeated file once
  close_and_expect_a_clean_end();
}

TEST_F(ReelwrightExe, SystemMenuAboutItemOpensTheAboutBoxAndItsButtonClosesIt) {
  // 0x0010 is the About item the program adds to its system menu.
  PostMessageW(window, WM_SYSCOMMAND, 0x0010, 0);
  HWND about = wait_for_window(process_id, L"关于 Reelwright", std::chrono::seconds(30));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetWindow(about, GW_OWNER), window) << "the About box belongs to the converter's window";
  EXPECT_EQ(win32test::window_text(GetDlgItem(about, IDOK)), L"确定");
  EXPECT_FALSE(IsWindowEnabled(window)) << "the About box is modal";

  PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (IsWindow(about) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(IsWindow(about));
  EXPECT_TRUE(IsWindowEnabled(window));
  close_and_expect_a_clean_end();
}

}  // namespace
