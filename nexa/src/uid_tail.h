#pragma once
// Every uid starts with "uid.", which takes no part when uids are compared.

namespace nexa {

// The part of a uid text that is compared. A text shorter than the prefix (damaged input) has an
// empty tail instead of being read past its end.
inline const char* uid_tail(const char* text) {
  if (!text) return "";
  for (int i = 0; i < 4; ++i) {
    if (text[i] == '\0') return text + i;
  }
  return text + 4;
}

}  // namespace nexa
