#pragma once
// JSON texts for the CLI's --json lines: always valid UTF-8, whatever a file name holds (a code
// unit that is no character becomes U+FFFD).
#include <string>
#include <string_view>

// The text as a JSON string, quotes included.
std::string json_string(std::wstring_view text);
