/*
 * Tests the native ReelwrightDialog through DialogTest. The window and each child control are
 * compared with the template's ids, classes, texts and dialog-unit rectangles, taken in child
 * order, and the lists, memory panel and system menu with their expected settings. Input arrives
 * as a user's would: WM_COMMAND clicks, WM_DROPFILES blocks built like the shell's, and posted
 * messages whose parameters point at heap-allocated text. The holders of that text release it once
 * a post succeeds. DialogJobTest installs scripted tools before the base SetUp, so the dialog is
 * built with their paths, then pumps messages until the job ends.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/ui/win32/window_messages.h"
#include "platform/text.h"
#include "tests/converter/job_fixture.h"
#include "tests/converter/ui_win32/dialog_driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"

namespace {

using win32test::cell;
using win32test::class_name;
using win32test::DialogTest;
using win32test::log_line;
using win32test::pump_messages;
using win32test::pump_until;
using win32test::utf8;
using win32test::window_text;

// One expected control, listed in the order the controls follow each other as child windows.
struct TemplateControl {
  int id;
  const wchar_t* kind;
  const wchar_t* text;
  RECT place;  // left, top, right, bottom in dialog units
};

constexpr int kNoId = 0xFFFF;  // labels and the frame

// Turns x, y, width and height into left, top, right and bottom; for example place(280, 7, 50, 14)
// gives {280, 7, 330, 21}.
RECT place(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// The dialog manager draws a bordered control of an extended template with a sunken edge.
bool has_border(HWND control) {
  return (GetWindowLongW(control, GWL_STYLE) & WS_BORDER) != 0 || (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

// The order matters: the controls test walks the children with GW_HWNDNEXT alongside this list.
// The frame comes before its labels and edits, and the up-down control 1013 follows its buddy
// 1012.
const std::vector<TemplateControl>& template_controls() {
  static const std::vector<TemplateControl> controls = {
      {1004, L"SysListView32", L"", place(7, 7, 273, 132)},
      {1002, L"Button", L"选择文件", place(280, 7, 50, 14)},
      {1003, L"Button", L"转码", place(280, 21, 50, 14)},
      {1005, L"Button", L"删除", place(280, 36, 50, 14)},
      {1006, L"Button", L"清空", place(280, 50, 50, 14)},
      {1010, L"Button", L"保留 H.265 编码", place(335, 9, 77, 10)},
      {1011, L"Static", L"同时转码:", place(335, 25, 40, 8)},
      {1012, L"Edit", L"", place(377, 22, 30, 14)},
      {1013, L"msctls_updown32", L"", place(407, 22, 10, 14)},
      {kNoId, L"Button", L"系统内存信息", place(282, 69, 130, 69)},
      {kNoId, L"Static", L"总内存:", place(289, 83, 24, 8)},
      {1008, L"Edit", L"", place(327, 83, 51, 12)},
      {kNoId, L"Static", L"(MB)", place(385, 84, 16, 8)},
      {kNoId, L"Static", L"可用内存:", place(289, 101, 31, 8)},
      {1007, L"Edit", L"", place(327, 100, 50, 12)},
      {kNoId, L"Static", L"(MB)", place(385, 101, 16, 8)},
      {kNoId, L"Static", L"空闲内存:", place(289, 118, 31, 8)},
      {1009, L"Edit", L"", place(326, 117, 51, 12)},
      {kNoId, L"Static", L"(%)", place(387, 119, 14, 8)},
      {1001, L"ListBox", L"", place(7, 149, 405, 96)},
  };
  return controls;
}

// Window class names are case-insensitive in Windows, so "Button" and "BUTTON" must compare equal.
bool same_class(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

// Empty text does not count as digits, so a memory edit that was never filled fails the check.
bool all_digits(const std::wstring& text) {
  return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// Besides returning the header text, this fills column with the width and format. Callers read
// only cx and fmt from it, since pszText points into this function's local buffer.
std::wstring column_header(HWND list, int index, LVCOLUMNW& column) {
  wchar_t text[64] = {};
  column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.pszText = text;
  column.cchTextMax = 64;
  EXPECT_TRUE(ListView_GetColumn(list, index, &column));
  return text;
}

// The first text goes in wParam; lParam is zero when there is no second text. If the post fails,
// ASSERT returns early and both holders free their texts; if it succeeds, they let go so that the
// window receiving the message owns the texts.
void post_text_message(HWND window, UINT message, const std::wstring& first, const std::wstring* second = nullptr) {
  HeapText a = heap_text(first);
  HeapText b = second != nullptr ? heap_text(*second) : nullptr;
  ASSERT_TRUE(PostMessageW(window, message, text_parameter(a), static_cast<LPARAM>(text_parameter(b))));
  (void)a.release();
  (void)b.release();
}

TEST_F(DialogTest, WindowHasTheCaptionFrameAndSizeOfItsTemplate) {
  EXPECT_EQ(window_text(window), L"录像文件转码工具V3.2-20180525 (" RW_VERSION ")");
  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  // The window must be a popup with a caption, a system menu and a modal frame. It must have no
  // minimize box, maximize box or sizing border, so its size cannot change.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
            static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);  // shown in the taskbar
  // 419 by 252 dialog units is the template's size. MapDialogRect turns it into pixels using this
  // dialog's font, and the client area must match exactly.
  RECT size = place(0, 0, 419, 252);
  ASSERT_TRUE(MapDialogRect(window, &size));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(DialogTest, ControlsHaveTheIdsKindsTextsAndPlacesOfTheTemplate) {
  // Walking the children in step with template_controls puts an extra, missing or misplaced
  // control at the position where it occurs.
  HWND child = GetWindow(window, GW_CHILD);
  for (const TemplateControl& expected : template_controls()) {
    ASSERT_NE(child, nullptr) << utf8(expected.text);
    SCOPED_TRACE(utf8(expected.kind) + " " + std::to_string(expected.id) + " " + utf8(expected.text));
    // Only the low 16 bits are compared, so an unnamed control matches kNoId whatever its upper
    // bits hold.
    EXPECT_EQ(GetDlgCtrlID(child) & 0xFFFF, expected.id);
    EXPECT_TRUE(same_class(class_name(child), expected.kind)) << utf8(class_name(child));
    if (expected.id == 1012 || expected.id == 1013) {
      // The up-down control sits at its buddy's right edge and takes that room from it; the buddy
      // holds the remembered number.
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(item(1013), UDM_GETBUDDY, 0, 0)), item(1012));
      child = GetWindow(child, GW_HWNDNEXT);
      continue;
    }
    if (expected.id == kNoId || expected.id < 1007 || expected.id > 1009) {
      EXPECT_EQ(window_text(child), expected.text);  // the memory edits hold figures instead
    }
    // The dialog manager converts the place and the size each on its own.
    RECT want = {expected.place.left, expected.place.top, expected.place.right - expected.place.left,
                 expected.place.bottom - expected.place.top};
    ASSERT_TRUE(MapDialogRect(window, &want));
    RECT have;
    GetWindowRect(child, &have);
    // Converts the screen rectangle into the dialog's client coordinates, the origin that
    // MapDialogRect results use.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&have), 2);
    EXPECT_EQ(have.left, want.left);
    EXPECT_EQ(have.top, want.top);
    EXPECT_EQ(have.right - have.left, want.right);
    EXPECT_EQ(have.bottom - have.top, want.bottom);
    if (expected.id != kNoId) {
      // Each named control must be the window that GetDlgItem returns for its id.
      EXPECT_EQ(GetDlgItem(window, expected.id), child);
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "a control beyond the template";
}

TEST_F(DialogTest, ListsHaveTheirSettings) {
  const auto list_style = static_cast<DWORD>(GetWindowLongW(file_list(), GWL_STYLE));
  EXPECT_EQ(list_style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
  EXPECT_NE(list_style & LVS_SINGLESEL, 0u);
  EXPECT_TRUE(has_border(file_list()));
  // Grid lines and full-row selection are extended list-view styles, read apart from the window
  // style.
  const DWORD extended = ListView_GetExtendedListViewStyle(file_list());
  EXPECT_NE(extended & LVS_EX_GRIDLINES, 0u);
  EXPECT_NE(extended & LVS_EX_FULLROWSELECT, 0u);

  // LBS_NOTIFY makes the log report clicks and double-clicks to the dialog.
  EXPECT_NE(GetWindowLongW(log_list(), GWL_STYLE) & LBS_NOTIFY, 0);
  EXPECT_TRUE(has_border(log_list()));
  // The log's scroll bars show once its lines need them, sideways too.
  for (int i = 0; i < 40; ++i) {
    // Each line is four characters wider than the one before, up to 156 x's. The widest line
    // overflows the log sideways, and forty lines overflow it downwards.
    const std::wstring line = L"2026-12-12 10:11:12.0123转码任务[" + std::wstring(static_cast<std::size_t>(i * 4), L'x') + L".rkv]开始...";
    HeapText text = heap_text(line);
    // These lines are posted in the same way as the lines in PostedLogLinesGoOnTop.
    ASSERT_TRUE(PostMessageW(window, 2025, text_parameter(text), 0));
    (void)text.release();
  }
  pump_messages();
  SCROLLINFO vertical{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(log_list(), SB_VERT, &vertical));
  // A range larger than one page means the scroll bar is in use.
  EXPECT_GT(vertical.nMax, static_cast<int>(vertical.nPage));
  SCROLLINFO horizontal{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(log_list(), SB_HORZ, &horizontal));
  EXPECT_GT(horizontal.nMax, static_cast<int>(horizontal.nPage));
  // The window right after the up-down control must be the group box frame, which is next in the
  // template.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(GetWindow(item(1013), GW_HWNDNEXT), GWL_STYLE)) & BS_TYPEMASK,
            static_cast<DWORD>(BS_GROUPBOX));
}

// Under Wine the session maps the dialog font to a CJK font (scripts/wine-session.sh); without
// it every Chinese text shows as empty boxes. Windows itself draws them through font linking.
TEST_F(DialogTest, UnderWineTheDialogFontHasGlyphsForTheChineseTexts) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // wine_get_version is only found in Wine's ntdll, so its absence means the test runs on Windows
  // and is skipped.
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) GTEST_SKIP() << "not under Wine";
  // Characters drawn from the dialog's caption, labels, frame and column headers.
  const std::wstring text = L"录像文件转码工具选择文件删除清空系统内存信息总可用空闲完成情况";
  HDC context = GetDC(window);
  // The dialog's own font is selected so that the glyph lookup checks the font the controls draw
  // with.
  HGDIOBJ old_font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  std::vector<WORD> glyphs(text.size());
  const DWORD found = GetGlyphIndicesW(context, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                       GGI_MARK_NONEXISTING_GLYPHS);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(context, LF_FACESIZE, face);
  SelectObject(context, old_font);
  ReleaseDC(window, context);
  // Every character must have been looked up before the loop inspects them one by one.
  ASSERT_EQ(found, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for character " << i << " in " << utf8(face);
  }
}

TEST_F(DialogTest, FileListHasItsTwoColumns) {
  LVCOLUMNW column;
  EXPECT_EQ(column_header(file_list(), 0, column), L"文件");
  EXPECT_EQ(column.cx, 380);
  // The file column is left-aligned and the status column is centred.
  EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  EXPECT_EQ(column_header(file_list(), 1, column), L"完成情况");
  EXPECT_EQ(column.cx, 88);
  EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
}

TEST_F(DialogTest, MemoryPanelShowsFiguresAtStart) {
  const std::wstring total = window_text(item(1008));
  const std::wstring available = window_text(item(1007));
  const std::wstring free_percent = window_text(item(1009));
  ASSERT_TRUE(all_digits(total)) << utf8(total);
  ASSERT_TRUE(all_digits(available)) << utf8(available);
  ASSERT_TRUE(all_digits(free_percent)) << utf8(free_percent);
  EXPECT_GT(std::stoull(total), 0u);
  // Available memory cannot exceed the total, and the free figure is a percentage, so it is at
  // most 100.
  EXPECT_LE(std::stoull(available), std::stoull(total));
  EXPECT_LE(std::stoull(free_percent), 100u);
}

TEST_F(DialogTest, SystemMenuEndsWithTheAboutItem) {
  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  wchar_t text[64] = {};
  // 16 is the About item's command id. Looking it up by command finds it wherever it sits in the
  // menu.
  ASSERT_GT(GetMenuStringW(menu, 16, text, 64, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, L"关于 Reelwright(&A)...");
  // The item must come last in the menu, with a separator right before it.
  EXPECT_EQ(GetMenuItemID(menu, count - 1), 16u);
  MENUITEMINFOW separator{};
  separator.cbSize = sizeof(separator);
  separator.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator));
  EXPECT_NE(separator.fType & MFT_SEPARATOR, 0u);
}

// The same file is listed once (Windows names ignore case); recordings of one name in different
// folders are all listed.
TEST_F(DialogTest, ChooserResultAddsEachFileOnce) {
  // Five paths give three rows. D:\a\x.rkv again and D:\A\X.rkv match the first path when case is
  // ignored, while E:\b\X.RKV is in another folder.
  dialog->add_recordings({L"D:\\a\\x.rkv", L"E:\\b\\X.RKV", L"D:\\a\\cam1.rkv", L"D:\\a\\x.rkv", L"D:\\A\\X.rkv"});
  ASSERT_EQ(row_count(), 3);
  EXPECT_EQ(cell(file_list(), 0, 0), L"x.rkv");
  EXPECT_EQ(cell(file_list(), 0, 1), L"×");
  EXPECT_EQ(cell(file_list(), 1, 0), L"X.RKV");
  EXPECT_EQ(cell(file_list(), 2, 0), L"cam1.rkv");
  // A row's directory keeps its trailing backslash.
  EXPECT_EQ(dialog->files().row(0).directory, L"D:\\a\\");
  EXPECT_EQ(dialog->files().row(1).directory, L"E:\\b\\");
}

// The shell's DROPFILES header (shlobj.h, whose packing pragmas must not reach the dialog's
// header in this file).
struct DropFilesHeader {
  // Byte offset of the first name from the start of the block.
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  // Nonzero marks the names as wide characters.
  BOOL fWide;
};

// A drop of files and folders as the shell makes it: a DROPFILES block with wide names.
HGLOBAL drop_of(const std::vector<std::wstring>& paths) {
  std::wstring names;
  // Each name ends in a NUL and the list ends with one more. For example, two paths give path1 NUL
  // path2 NUL NUL.
  for (const auto& path : paths) names += path + L'\0';
  names += L'\0';
  const SIZE_T size = sizeof(DropFilesHeader) + names.size() * sizeof(wchar_t);
  // GHND zero-fills the block, so pt and fNC stay zero.
  HGLOBAL block = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DropFilesHeader*>(GlobalLock(block));
  drop->pFiles = sizeof(DropFilesHeader);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DropFilesHeader), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  return block;
}

// An export as a person hands it to the window: on its command line, then dropped onto it. A
// folder is walked for recordings; other files in it stay out.
TEST_F(DialogTest, ListsRecordingsFromTheCommandLineAndFromDrops) {
  testsupport::TempDir folder;
  // notes.txt is written as a recording too, so only its name can keep it out of the list.
  for (const char* name : {"ch01/0001.rkv", "ch01/0002.RKV", "ch02/0001.rkv", "ch02/notes.txt", "loose.rkv"}) {
    std::filesystem::create_directories((folder / name).parent_path());
    jobtest::write_recording(folder / name, false);
  }
  // make_preferred gives backslashes, the separator the dialog's stored directories use.
  const auto text = [&](const char* relative) { return platform::wide_from_path((folder / relative).make_preferred()); };
  // "--" adds no row, and ch01 adds both of its recordings.
  dialog->list_at_start({L"--", text("ch01")});
  ASSERT_EQ(row_count(), 2);
  EXPECT_EQ(cell(file_list(), 0, 0), L"0001.rkv");
  EXPECT_EQ(cell(file_list(), 1, 0), L"0002.RKV");

  // SendMessage delivers the drop at once, with the block passed as the HDROP, so the rows can be
  // checked straight after.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop_of({text("ch02"), text("loose.rkv"), text("ch01/0001.rkv")})), 0);
  ASSERT_EQ(row_count(), 4);  // ch01\0001.rkv was there already
  EXPECT_EQ(cell(file_list(), 2, 0), L"0001.rkv");
  // The new row's directory is the dropped folder with a backslash added.
  EXPECT_EQ(dialog->files().row(2).directory, text("ch02") + L"\\");
  EXPECT_EQ(cell(file_list(), 3, 0), L"loose.rkv");
}

// How many recordings are converted at once is remembered like the H.265 choice.
TEST_F(DialogTest, JobsSettingIsRememberedAndFollowsTheButtons) {
  // After the edit's text changes, the dialog reports the new count through jobs().
  SetDlgItemTextW(window, 1012, L"3");
  pump_messages();
  EXPECT_EQ(dialog->jobs(), 3);
  dialog->set_buttons_enabled(false);
  EXPECT_FALSE(IsWindowEnabled(item(1012)));
  dialog->set_buttons_enabled(true);
  // The first dialog is destroyed before the second one is created, so the 3 can only come from
  // what it stored.
  dialog.reset();
  dialog = std::make_unique<ReelwrightDialog>(tools());
  window = dialog->create_modeless(GetModuleHandleW(nullptr));
  ASSERT_NE(window, nullptr);
  pump_messages();
  EXPECT_EQ(window_text(item(1012)), L"3");
  SetDlgItemTextW(window, 1012, L"1");  // as it was for the other tests
  pump_messages();
  EXPECT_EQ(dialog->jobs(), 1);
}

TEST_F(DialogTest, PostedProgressUpdatesTheMatchingRowOnly) {
  dialog->add_recordings({L"D:\\a\\CAM1.RKV", L"D:\\a\\cam2.rkv"});
  const std::wstring status = L"45";
  post_text_message(window, 2026, L"cam1", &status);
  pump_messages();
  EXPECT_EQ(cell(file_list(), 0, 1), L"×");  // no ".rkv" in CAM1.RKV: compared as the empty text
  EXPECT_EQ(cell(file_list(), 1, 1), L"×");

  click(1006);
  // After the clear, cam1 and cam1.part2 name different rows once ".rkv" is taken off.
  dialog->add_recordings({L"D:\\a\\cam2.rkv", L"D:\\a\\cam1.rkv", L"D:\\a\\cam1.part2.rkv"});
  post_text_message(window, 2026, L"cam1", &status);
  const std::wstring dots = L"．．";
  post_text_message(window, 2026, L"nobody", &dots);  // matches no row: dropped
  post_text_message(window, 2026, L"cam1.part2", &dots);
  pump_messages();
  // Nothing was posted for cam2, so it keeps its initial ×.
  EXPECT_EQ(cell(file_list(), 0, 1), L"×");
  EXPECT_EQ(cell(file_list(), 1, 1), L"45%");  // a progress value shows as a percentage
  EXPECT_EQ(cell(file_list(), 2, 1), L"．．");
}

TEST_F(DialogTest, PostedLogLinesGoOnTop) {
  post_text_message(window, 2025, L"2026-12-12 10:11:12.0123转码服务启动...");
  post_text_message(window, 2025, L"2026-12-12 10:11:13.0004转码服务结束...");
  pump_messages();
  ASSERT_EQ(SendMessageW(log_list(), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(log_line(log_list(), 0), L"2026-12-12 10:11:13.0004转码服务结束...");
  EXPECT_EQ(log_line(log_list(), 1), L"2026-12-12 10:11:12.0123转码服务启动...");
  // The dialog's own log keeps the same newest-first order as the list box.
  EXPECT_EQ(dialog->log().line(0), L"2026-12-12 10:11:13.0004转码服务结束...");
}

TEST_F(DialogTest, DeleteRemovesTheSelectedRowOrElseTheFirst) {
  click(1005);  // empty list: nothing happens
  EXPECT_EQ(row_count(), 0);

  dialog->add_recordings({L"C:\\r\\a.rkv", L"C:\\r\\b.rkv", L"C:\\r\\c.rkv", L"C:\\r\\d.rkv"});
  // Selects the third row, c.rkv.
  ListView_SetItemState(file_list(), 2, LVIS_SELECTED, LVIS_SELECTED);
  click(1005);
  ASSERT_EQ(row_count(), 3);
  EXPECT_EQ(cell(file_list(), 0, 0), L"a.rkv");
  EXPECT_EQ(cell(file_list(), 1, 0), L"b.rkv");
  EXPECT_EQ(cell(file_list(), 2, 0), L"d.rkv");

  click(1005);  // nothing selected now: the first row goes
  ASSERT_EQ(row_count(), 2);
  EXPECT_EQ(cell(file_list(), 0, 0), L"b.rkv");
  EXPECT_EQ(dialog->files().size(), 2u);

  click(1006);
  EXPECT_EQ(row_count(), 0);
  EXPECT_EQ(dialog->files().size(), 0u);
  dialog->add_recordings({L"C:\\r\\a.rkv"});  // a cleared name can be added again
  EXPECT_EQ(row_count(), 1);
}

TEST_F(DialogTest, ButtonsFollowTheJob) {
  dialog->set_buttons_enabled(false);
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_FALSE(IsWindowEnabled(item(id))) << id;
  dialog->set_buttons_enabled(true);
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_TRUE(IsWindowEnabled(item(id))) << id;
}

// The convert button runs the real conversion job with a stand-in packer.
class DialogJobTest : public DialogTest {
 protected:
  // The tools must be installed before the base SetUp, because that SetUp calls tools() while
  // building the dialog.
  void SetUp() override {
    stand_ins.install("fake_tool", "StreamPacker");
    stand_ins.install("fake_tool", "ffmpeg");
    DialogTest::SetUp();
  }
  ToolPaths tools() const override {
    // The paths carry .exe, the form the programs are installed under on Windows.
    return {stand_ins.path() / "StreamPacker.exe", stand_ins.path() / "ffmpeg.exe"};
  }
  testsupport::ToolFolder stand_ins;
  testsupport::TempDir folder;
};

TEST_F(DialogJobTest, ConvertTakesARowToDoneAndFillsTheLog) {
  // The script pauses, runs its avi step, and prints progress at 45. After another pause it prints
  // the final Progress:100 line and exits with 0.
  stand_ins.script("StreamPacker", "sleep 300\navi\nprint @@[cv]+cam1>##<Progress:45\\r\\n\nsleep 300\n"
                                   "print @@[cv]+cam1>##<Progress:100\\r\\n\nexit 0\n");
  jobtest::write_recording(folder.path() / "cam1.rkv", false);
  dialog->add_recordings({platform::wide_from_path(folder.path() / "cam1.rkv")});
  click(1003);
  bool disabled_seen = false;
  // The predicate runs after every pump, so the convert button's disabled state is sampled
  // throughout the job.
  ASSERT_TRUE(pump_until([&] {
    disabled_seen |= !IsWindowEnabled(item(1003));
    return !dialog->job_running();
  }, std::chrono::seconds(60)));
  EXPECT_TRUE(disabled_seen);
  for (int id : {1002, 1003, 1005, 1006}) EXPECT_TRUE(IsWindowEnabled(item(id))) << id;
  EXPECT_EQ(cell(file_list(), 0, 1), L"√");
  const auto lines = static_cast<int>(SendMessageW(log_list(), LB_GETCOUNT, 0, 0));
  ASSERT_GE(lines, 4);
  EXPECT_TRUE(log_line(log_list(), 0).ends_with(L"转码服务结束...")) << utf8(log_line(log_list(), 0));
  EXPECT_TRUE(log_line(log_list(), lines - 1).ends_with(L"转码服务启动..."));
  // The output is written next to the recording, with the name cam1.avi.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "cam1.avi"));
}

TEST_F(DialogJobTest, ClosingWhileAToolRunsLeavesTheJobHarmless) {
  // The script keeps the tool busy while the checks below run.
  stand_ins.script("StreamPacker", "sleep 1500\nexit 0\n");
  jobtest::write_recording(folder.path() / "cam1.rkv", false);
  dialog->add_recordings({platform::wide_from_path(folder.path() / "cam1.rkv")});
  click(1003);
  // The convert button turning disabled shows that the job has started.
  ASSERT_TRUE(pump_until([&] { return !IsWindowEnabled(item(1003)); }));
  ASSERT_TRUE(dialog->job_running());
  dialog.reset();  // the window goes while the job waits for its tool
  pump_messages();
  // The job carries on without its window: its remaining posts and requests (the end of the
  // file, the buttons, the job's end) must be dropped, not delivered to a dead window.
  pump_until([] { return false; }, std::chrono::seconds(4));
  // The check is that the wait above ends without a crash.
  SUCCEED();
}

}  // namespace
