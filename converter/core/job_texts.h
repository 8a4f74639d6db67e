#pragma once
// The texts the conversion job shows: log lines (time stamp + message) and status texts.
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace job_texts {

inline constexpr std::wstring_view kNotConverted = L"×";
inline constexpr std::wstring_view kConverted = L"√";
inline constexpr std::wstring_view kActivityDot = L"．";
inline constexpr std::wstring_view kErrorPrefix = L"错误信息:";

// "%04d-%02d-%02d %02d:%02d:%02d.%04d": the milliseconds with four digits.
std::wstring time_stamp(const platform::LocalTime& time);
// Every time stamp has this many characters.
inline constexpr std::size_t kStampLength = 24;
// The current local time stamp directly followed by the message.
std::wstring log_line(std::wstring_view message);

std::wstring job_started();
std::wstring job_ended();
std::wstring file_started(std::wstring_view file_name);
std::wstring file_ended(std::wstring_view file_name);
std::wstring still_converting(std::wstring_view base_name, long long seconds);
std::wstring error(std::wstring_view message);
// The log line with "[tag] " between its time stamp and its message: which recording a line is
// about when several are converted at once.
std::wstring tagged(std::wstring_view line, std::wstring_view tag);
// A status as the list's column shows it: a tool's progress value (digits) as a percentage
// ("45%"); every other text as it is.
std::wstring shown_status(std::wstring_view status);
// One to three dots for the seconds since the job started.
std::wstring activity(long long seconds);

}  // namespace job_texts
