/*
 * Loads, frees and looks up shared libraries through the Win32 loader, with handles passed around
 * as void*, and finds the file of a module or of the module holding an address. Loading runs under
 * QuietErrors, so a library that is missing or broken gives null without a system error box.
 */
#include "platform/library.h"

#include <windows.h>

#include <vector>

#include "platform/win32/impl.h"

namespace platform {

namespace {

// A library that cannot be loaded must fail quietly, never stop the program with a message box.
class QuietErrors {
 public:
  QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
  ~QuietErrors() { SetThreadErrorMode(old_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  DWORD old_ = 0;
};

}  // namespace

void* load_library(const char* name) {
  // A null name gives null without calling the loader.
  if (!name) return nullptr;
  QuietErrors quiet;
  return LoadLibraryA(name);
}

void* load_library_at(const Path& path) {
  QuietErrors quiet;
  return LoadLibraryW(path.c_str());
}

bool free_library(void* handle) {
  return handle && FreeLibrary(static_cast<HMODULE>(handle)) != 0;
}

void* library_symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

Path module_file_path(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Path(std::wstring(buffer.data(), n));
    // A count equal to the buffer size means the path was cut short, so the buffer doubles and the
    // call repeats: 260, then 520, then 1040 characters; a count of 0 is a failure and gives an
    // empty path.
    buffer.resize(buffer.size() * 2);
  }
}

Path module_path_of(const void* address) {
  HMODULE module = nullptr;
  // The module is found by an address inside it, and its reference count is left alone, so nothing
  // here needs freeing.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  return module_file_path(module);
}

}  // namespace platform
