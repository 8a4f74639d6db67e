// Reelwright.exe: the converter's window on Windows. The whole program is this one dialog.
#include <windows.h>
#include <commctrl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "converter/core/tool_paths.h"
#include "converter/ui/win32/reelwright_dialog.h"
#include "platform/crash_dump.h"
#include "platform/arguments.h"
#include "platform/files.h"

namespace {

// Installed while statics are initialised, before anything else of the program runs.
const bool crash_handler_installed = (platform::install_crash_dump_handler(), true);

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  (void)crash_handler_installed;
  INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};  // list views, bars, tabs and the rest
  InitCommonControlsEx(&controls);
  // Narrow texts of the C runtime in the simplified Chinese code page, as the window's users expect.
  std::setlocale(LC_ALL, "Chinese-simplified");

  ReelwrightDialog dialog(find_tools(platform::executable_directory()));
  // Recordings and folders named on the command line (or dropped onto the program) are listed.
  auto arguments = platform::command_line_arguments(0, nullptr);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  dialog.list_at_start(arguments);
  dialog.run_modal(instance);
  if (dialog.job_running()) {
    // A job still waits for a tool: end the process now rather than wait for it.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
