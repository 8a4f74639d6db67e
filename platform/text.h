#pragma once
// Conversions between the wide texts of the converter's window and narrow texts.
//
// "ANSI" is the narrow encoding that tools print and that diagnostics use: the active code page
// on Windows, UTF-8 on POSIX. Wide text is UTF-16 on Windows and UTF-32 on POSIX.
//
// None of these throws or fails. On POSIX a byte that is not part of valid UTF-8 becomes the
// code point U+DC00 + byte and converts back to the same byte, so that any file name the
// system can hold survives the trip through a wide string.
#include <string>
#include <string_view>

namespace platform {

std::wstring wide_from_ansi(std::string_view text);
std::string ansi_from_wide(std::wstring_view text);

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace platform

namespace platform {

// Equal when compared character by character ignoring case (Unicode simple case mapping, not
// only ASCII), as Windows compares file names.
bool equal_ignoring_case(std::wstring_view a, std::wstring_view b);

}  // namespace platform
