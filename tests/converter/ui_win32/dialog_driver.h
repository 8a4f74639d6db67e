/*
 * Provides helpers shared by the Win32 dialog tests: a message pump, readers for window text,
 * class names, list-view cells and list-box lines, and a UTF-8 converter for failure messages.
 * DialogTest::SetUp registers the common control classes, builds ReelwrightDialog with the paths
 * from tools(), creates its modeless window and pumps once so that start-up messages are handled.
 * TearDown destroys the dialog and pumps again.
 */
#pragma once
// Opens the converter's native window in the test program, modeless, and pumps its messages.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "converter/ui/win32/reelwright_dialog.h"

namespace win32test {

// Handles every message already queued for this thread and returns as soon as the queue is empty;
// PeekMessage never waits.
inline void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Pumps until `done` holds or the time is up; returns whether it holds.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pump_messages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Waits up to 20 ms but wakes as soon as input or a message arrives, so the loop neither spins
    // nor lags behind posted messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

inline std::wstring window_text(HWND window) {
  // The extra character leaves room for the NUL that GetWindowText writes. The string is then cut
  // to the number of characters actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::wstring class_name(HWND window) {
  wchar_t name[64] = {};
  // Class names longer than 63 characters come back cut short.
  GetClassNameW(window, name, 64);
  return name;
}

inline std::wstring cell(HWND list, int row, int column) {
  wchar_t text[260] = {};
  // Cell text longer than 259 characters comes back cut short.
  ListView_GetItemText(list, row, column, text, 260);
  return text;
}

inline std::wstring log_line(HWND log, int index) {
  const LRESULT length = SendMessageW(log, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return L"<none>";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(log, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

inline std::string utf8(const std::wstring& text) {
  // The first call, with no buffer, returns the size including the NUL, because the length -1
  // marks the input as NUL-terminated. That NUL is dropped afterwards.
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  if (!out.empty()) out.pop_back();
  return out;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    // The dialog's list view and up-down control can only be created once their common control
    // classes are registered.
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    dialog = std::make_unique<ReelwrightDialog>(tools());
    window = dialog->create_modeless(GetModuleHandleW(nullptr));
    ASSERT_NE(window, nullptr) << GetLastError();
    pump_messages();
  }
  void TearDown() override {
    dialog.reset();  // destroys the window
    pump_messages();
  }

  // SetUp calls this while building the dialog, so an override must work before the derived
  // fixture's SetUp has finished.
  virtual ToolPaths tools() const { return {}; }
  HWND item(int id) const { return GetDlgItem(window, id); }
  HWND file_list() const { return item(1004); }
  HWND log_list() const { return item(1001); }
  int row_count() const { return ListView_GetItemCount(file_list()); }
  // What a button sends its dialog when it is clicked.
  void click(int id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id))); }

  std::unique_ptr<ReelwrightDialog> dialog;
  HWND window = nullptr;
};

}  // namespace win32test
