/*
 * Builds the job's log and status texts. Each log line is a 24-character local time stamp followed
 * by its message. Status texts turn progress digits into percentages and elapsed seconds into
 * activity dots.
 */
#include "converter/core/job_texts.h"

#include <cstdio>

namespace job_texts {

std::wstring time_stamp(const platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%04d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  // The stamp is all ASCII digits and punctuation, so each char widens to one wchar_t unchanged.
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::wstring log_line(std::wstring_view message) {
  return time_stamp(platform::local_time_now()) + std::wstring(message);
}

std::wstring job_started() { return log_line(L"转码服务启动..."); }
std::wstring job_ended() { return log_line(L"转码服务结束..."); }

std::wstring file_started(std::wstring_view file_name) {
  return log_line(L"转码任务[" + std::wstring(file_name) + L"]开始...");
}

std::wstring file_ended(std::wstring_view file_name) {
  return log_line(L"转码任务[" + std::wstring(file_name) + L"]结束.");
}

std::wstring still_converting(std::wstring_view base_name, long long seconds) {
  char count[32];
  // 120 seconds give "120 S" inside the line.
  std::snprintf(count, sizeof count, "%lld S", seconds);
  return log_line(L"转码任务[" + std::wstring(base_name) + L"]已转码 " +
                  std::wstring(count, count + std::char_traits<char>::length(count)) + L" ... ");
}

std::wstring error(std::wstring_view message) { return log_line(std::wstring(kErrorPrefix) + std::wstring(message)); }

std::wstring tagged(std::wstring_view line, std::wstring_view tag) {
  // A line shorter than a stamp gets the tag at its front.
  const std::size_t cut = line.size() < kStampLength ? 0 : kStampLength;
  return std::wstring(line.substr(0, cut)) + L"[" + std::wstring(tag) + L"] " + std::wstring(line.substr(cut));
}

std::wstring shown_status(std::wstring_view status) {
  // "45" becomes "45%" and "100" becomes "100%". "1000", empty text and "√" stay as they are.
  const bool digits = !status.empty() && status.size() <= 3 &&
                      status.find_first_not_of(L"0123456789") == std::wstring_view::npos;
  return digits ? std::wstring(status) + L"%" : std::wstring(status);
}

std::wstring activity(long long seconds) {
  std::wstring dots;
  // Seconds 0, 1, 2, 3 give 1, 2, 3, 1 dots; negative seconds give none.
  for (long long i = 0; i <= seconds % 3; ++i) dots += kActivityDot;
  return dots;
}

}  // namespace job_texts
