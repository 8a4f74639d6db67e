/*
 * Turns ffmpeg's statistics line into seconds, and a share of work into the percentage the list
 * shows. The parser reads three colon-separated fields after the last "time=", and only the third
 * field may hold a dot.
 */
#include "converter/core/tool_progress.h"

#include <string>

std::optional<double> ffmpeg_time_seconds(std::string_view line) {
  const auto at = line.rfind("time=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view text = line.substr(at + 5);
  double seconds = 0;
  for (int field = 0; field < 3; ++field) {
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (field == 2 && text[end] == '.'))) ++end;
    if (end == 0) return std::nullopt;
    std::string digits(text.substr(0, end));
    double value = 0;
    try {
      value = std::stod(digits);
    } catch (...) {
      return std::nullopt;
    }
    // "01:02:03.5" gives 1, then 1*60+2 = 62, then 62*60+3.5 = 3723.5 seconds.
    seconds = seconds * 60 + value;
    text.remove_prefix(end);
    if (field < 2) {
      if (text.empty() || text.front() != ':') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  return seconds;
}

int running_percent(double done, double total) {
  // Written as negations so that NaN also gives 0. Done 149 of total 150 is 99.3, which is capped
  // at 99.
  if (!(total > 0) || !(done > 0)) return 0;
  const double percent = done * 100.0 / total;
  if (percent >= 99) return 99;
  return static_cast<int>(percent);
}
