#pragma once
// The marker lines by which the packer reports to the converter, as ANSI bytes ending in CR LF:
//   "@@[cv]+" name ">##<" any text "Progress:" value CR LF   progress of a recording
//   "@@[cv]-" message CR LF                                 an error; the file is finished
// Any other line only shows that the tool is alive. The packer writes them with the two
// functions below; the conversion job reads them with parse_marker_line.
#include <string>
#include <string_view>

struct MarkerLine {
  enum class Kind { other, progress, error };
  Kind kind = Kind::other;
  std::wstring name;     // progress: the recording's file name without extension
  std::wstring value;    // progress: the text to show; "100" when the file is done
  std::wstring message;  // error: the text after the marker, its line end included
};

// A progress line that lacks ">##<" or "Progress:" says nothing usable and counts as other.
MarkerLine parse_marker_line(std::string_view line);

// The value that means the recording is done.
inline constexpr std::wstring_view kProgressDone = L"100";

// "@@[cv]+" name ">##<Progress:" percent CR LF; the name (the recording's file name without its
// extension) in the ANSI code page.
std::string progress_marker_line(std::wstring_view name, int percent);
// "@@[cv]-" message CR LF.
std::string error_marker_line(std::string_view message);
