/*
 * Writes and reads the packer's marker lines. The builders join a marker, ANSI text and CR LF, and
 * the parser checks for error lines first, then progress lines, and leaves every other line as
 * other.
 */
#include "converter/core/marker_line.h"

#include "platform/text.h"

namespace {
constexpr std::string_view kProgressMarker = "@@[cv]+";
constexpr std::string_view kErrorMarker = "@@[cv]-";
constexpr std::wstring_view kSeparator = L">##<";
constexpr std::wstring_view kProgressLabel = L"Progress:";
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

std::string progress_marker_line(std::wstring_view name, int percent) {
  // For "cam1" and 45 this gives "@@[cv]+cam1>##<Progress:45" followed by CR LF.
  return std::string(kProgressMarker) + platform::ansi_from_wide(name) + platform::ansi_from_wide(kSeparator) +
         platform::ansi_from_wide(kProgressLabel) + std::to_string(percent) + std::string(kLineEnd);
}

std::string error_marker_line(std::string_view message) {
  return std::string(kErrorMarker) + std::string(message) + std::string(kLineEnd);
}

MarkerLine parse_marker_line(std::string_view line) {
  MarkerLine result;
  if (line.substr(0, kErrorMarker.size()) == kErrorMarker) {
    result.kind = MarkerLine::Kind::error;
    result.message = platform::wide_from_ansi(line.substr(kErrorMarker.size()));
    return result;
  }
  // A line shorter than the marker compares its whole text, which differs in length, so it is
  // never taken as a marker.
  if (line.substr(0, kProgressMarker.size()) != kProgressMarker) return result;

  std::wstring text = platform::wide_from_ansi(line.substr(kProgressMarker.size()));
  // Up to the last line feed, and the carriage return before it when there is one.
  if (const auto feed = text.rfind(L'\n'); feed != std::wstring::npos) text.resize(feed);
  if (!text.empty() && text.back() == L'\r') text.pop_back();

  const auto separator = text.find(kSeparator);
  const auto label = text.find(kProgressLabel);
  if (separator == std::wstring::npos || label == std::wstring::npos) return result;
  result.kind = MarkerLine::Kind::progress;
  // The name runs to the first separator and the value from the first label to the end, so
  // "cam1>##<Progress:45" gives "cam1" and "45".
  result.name = text.substr(0, separator);
  result.value = text.substr(label + kProgressLabel.size());
  return result;
}
