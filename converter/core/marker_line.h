#pragma once
// The packer's marker lines, as ANSI bytes ending in a line feed:
//   "@@[cv]+" name ">##<" any text "Progress:" value CR LF   progress of a recording
//   "@@[cv]-" message CR LF                                 an error; the file is finished
// Any other line only shows that the tool is alive.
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
