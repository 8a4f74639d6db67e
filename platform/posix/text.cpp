#include "platform/text.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kEscapeBase = 0xDC00;  // invalid byte b travels as U+DC00 + b

// Length of the valid UTF-8 sequence at the start of text, with its code point, or 0.
std::size_t decode_one(std::string_view text, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1Fu, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0Fu, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return length;
}

void encode_one(char32_t cp, std::string& out) {
  if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
    out.push_back(static_cast<char>(cp - kEscapeBase));
  } else if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    encode_one(0xFFFD, out);
  }
}

}  // namespace

std::wstring wide_from_utf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    std::size_t used = decode_one(text, cp);
    if (used == 0) {
      cp = kEscapeBase + static_cast<unsigned char>(text[0]);
      used = 1;
    }
    out.push_back(static_cast<wchar_t>(cp));
    text.remove_prefix(used);
  }
  return out;
}

std::string utf8_from_wide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) encode_one(static_cast<char32_t>(c), out);
  return out;
}

std::wstring wide_from_ansi(std::string_view text) { return wide_from_utf8(text); }
std::string ansi_from_wide(std::wstring_view text) { return utf8_from_wide(text); }

}  // namespace platform

#include <locale.h>
#include <wctype.h>

namespace platform {

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  // The process locale may be "C", whose case tables know only ASCII; a UTF-8 locale object
  // made once gives the full mapping without touching the process's own setting.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (utf8 == static_cast<locale_t>(0)) return false;
    if (towlower_l(static_cast<wint_t>(a[i]), utf8) != towlower_l(static_cast<wint_t>(b[i]), utf8)) return false;
  }
  return true;
}

}  // namespace platform
