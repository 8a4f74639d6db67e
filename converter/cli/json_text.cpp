/*
 * Turns a wide text into a quoted JSON string in UTF-8, one code point at a time. Each wchar_t is
 * read as unsigned, and a high surrogate followed by a low one is joined into a single code point.
 * Anything that is still no character becomes U+FFFD. JSON's special characters are then escaped,
 * and everything else is appended as UTF-8 by append_utf8.
 */
#include "converter/cli/json_text.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point, already below 0x110000 and not a surrogate, in 1 to 4 bytes. For
// example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::string json_string(std::wstring_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Converting through the unsigned wchar_t type keeps a signed wchar_t from sign-extending into
    // huge values.
    char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      // A UTF-16 pair (Windows' wide texts).
      const char32_t low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For 0xD83D 0xDE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate
        // without a low one after it is left as it is and replaced below.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Catches lone surrogates and values beyond Unicode, which a 32-bit wchar_t can hold.
    if (is_surrogate(c) || c > 0x10FFFF) c = kReplacement;
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}
