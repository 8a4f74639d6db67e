#include "platform/process.h"

namespace platform {

// The C runtime's rules: an argument with a space, tab or quote (or an empty one) is quoted;
// inside quotes, backslashes are literal except before a quote, where 2n backslashes + quote
// stand for n backslashes and the end of the quotes, and 2n+1 for n backslashes and a quote.
std::wstring command_line_text(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line.push_back(L' ');
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += argument;
      continue;
    }
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
      else line.append(backslashes, L'\\');
      backslashes = 0;
      line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
  }
  return line;
}

}  // namespace platform
