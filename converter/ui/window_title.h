#pragma once
// What both windows show in their title bar: the tool's title with its version text, and the
// version of the build, so that a person can tell which build is open.
#include <string>

#ifndef RW_VERSION
#error "RW_VERSION names the build's version"
#endif

inline std::wstring window_title() {
  constexpr char kBuild[] = RW_VERSION;
  return L"录像文件转码工具V3.2-20180525 (" + std::wstring(kBuild, kBuild + sizeof kBuild - 1) + L")";
}

// The most recordings a window converts at once; the number is remembered between runs.
inline constexpr int kMostWindowJobs = 16;
