#pragma once
// The private messages of the converter's window. The conversion job's texts travel as heap
// copies: the sender makes them, the window releases them after use, and the sender releases
// them itself when the message could not be posted.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

constexpr UINT WM_LOG_LINE = 2025;       // wParam: log text
constexpr UINT WM_FILE_PROGRESS = 2026;  // wParam: file name without extension, lParam: status text
constexpr UINT WM_ROW_STATUS = 2027;     // wParam: row, lParam: status text
constexpr UINT WM_JOB_ENDED = 2028;      // the job and its monitors have ended
constexpr UINT WM_JOB_REQUEST = 2029;    // wParam: std::function<void()>* run on the window's thread

using HeapText = std::unique_ptr<wchar_t[]>;

inline HeapText heap_text(std::wstring_view text) {
  HeapText copy(new wchar_t[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

inline WPARAM text_parameter(const HeapText& text) { return reinterpret_cast<WPARAM>(text.get()); }

// Takes back the ownership of a text that arrived with a message.
inline HeapText adopt_text(WPARAM parameter) { return HeapText(reinterpret_cast<wchar_t*>(parameter)); }
