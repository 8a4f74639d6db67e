/*
 * Converts text between wide strings and either the ANSI code page or UTF-8 through the Win32
 * conversion calls, and compares wide strings with case ignored.
 */
#include "platform/text.h"

#include <windows.h>

namespace platform {
namespace {

std::wstring to_wide(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Each conversion first measures with a null output buffer to get the needed count, then
  // converts into a string of exactly that size; empty input or a failed measure gives an empty
  // string.
  const int needed = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), needed);
  return out;
}

std::string to_narrow(UINT code_page, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring wide_from_ansi(std::string_view text) { return to_wide(CP_ACP, text); }
std::string ansi_from_wide(std::wstring_view text) { return to_narrow(CP_ACP, text); }
std::wstring wide_from_utf8(std::string_view text) { return to_wide(CP_UTF8, text); }
std::string utf8_from_wide(std::wstring_view text) { return to_narrow(CP_UTF8, text); }

}  // namespace platform

namespace platform {

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  // Ordinal comparison: characters are matched by value after case folding, with no locale's
  // sorting rules.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace platform
