// "uid.impl.nexa.times": formats, parses, splits and reads calendar time. Stateless.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "nexa/memory.h"
#include "nexa/times.h"
#include "nexa/type_tables.h"
#include "nexa/types/times.h"
#include "platform/local_time.h"

namespace {

// The service is used without an object; the type still makes plain ones for uniformity.
class times_object_t : public nexa::bio_base_t<times_object_t> {};

// Null when the value has no local calendar time (before 1970 on some systems, far future):
// a text of zeros would pass for a real time.
char* format_time(std::int64_t seconds) {
  std::tm local{};
  if (!platform::to_local_time(seconds, local)) return nullptr;
  constexpr std::size_t kSize = 20;
  auto* text = static_cast<char*>(mem_zalloc(kSize));
  if (!text) return nullptr;
  char line[64];
  std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::memcpy(text, line, kSize - 1);  // 19 characters; the block's last byte stays 0
  return text;
}

std::int64_t parse_time(const char* text) {
  if (!text) return -1;
  std::string copy(text);
  std::tm fields{};  // daylight-saving flag 0: the text is read as standard local time
  int* const targets[] = {&fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                          &fields.tm_hour, &fields.tm_min, &fields.tm_sec};
  // Offsets apply to the fields the text gives; a missing field stays 0 (a missing month is
  // January, a missing day the day before the 1st).
  constexpr long kOffsets[] = {1900, 1, 0, 0, 0, 0};
  constexpr const char* kDelimiters = "- :T./";
  std::size_t field = 0;
  std::size_t at = copy.find_first_not_of(kDelimiters);
  while (at != std::string::npos && field < std::size(targets)) {
    const std::size_t end = copy.find_first_of(kDelimiters, at);
    const std::string token = copy.substr(at, end == std::string::npos ? end : end - at);
    *targets[field] = static_cast<int>(std::strtol(token.c_str(), nullptr, 10) - kOffsets[field]);
    ++field;
    at = end == std::string::npos ? end : copy.find_first_not_of(kDelimiters, end);
  }
  const std::int64_t value = platform::from_local_time(fields);
  // Times before 1970 are not time values here, whatever the platform's mktime makes of them.
  return value < 0 ? -1 : value;
}

std::int32_t now_seconds() {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
}

std::uint64_t now_milliseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// All fields 0 when the value has no local calendar time.
split_time_t split_time(std::int64_t seconds) {
  std::tm local{};
  if (!platform::to_local_time(seconds, local)) return split_time_t{};
  return split_time_t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

nexa::type_tables_t<nexa::times_type::self_slots> tables;

const bool registered = [] {
  nexa::register_type<times_object_t>(
      tables, NEXA_TIMES_UID,
      {nexa::times_type::format_time.fill(&format_time),
       nexa::times_type::parse_time.fill(&parse_time),
       nexa::times_type::now_seconds.fill(&now_seconds),
       nexa::times_type::now_milliseconds.fill(&now_milliseconds),
       nexa::times_type::split_time.fill(&split_time)});
  return true;
}();

}  // namespace
