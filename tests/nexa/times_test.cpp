/*
 * Checks that nexa::times converts between epoch seconds and local "YYYY-MM-DD HH:MM:SS" text in
 * both directions, and that its two clock readers agree with std::time. Each fixture test first
 * pins the process time zone, so the expected strings hold on any host. The local format_time
 * wrapper copies and releases the library's buffer, so tests compare plain std::string values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <nexa/memory.h>
#include <nexa/types/times.h>

namespace {

using nexa::times::now_milliseconds;
using nexa::times::now_seconds;
using nexa::times::parse_time;
using nexa::times::split_time;

// A null result becomes "(null)", so an equality check fails with readable output instead of
// dereferencing null.
std::string format_time(std::int64_t value) {
  char* text = nexa::times::format_time(value);
  if (!text) return "(null)";
  std::string copy(text);
  // The text was allocated by the library, so it goes back through mem_free once the copy exists.
  mem_free(text);
  return copy;
}

// The tests read local time at UTC+8 without daylight saving, whatever the machine's zone.
class NexaTimes : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    _putenv_s("TZ", "CST-8");
    _tzset();
#else
    // The 1 overwrites any TZ already set. tzset must follow so the C library rereads the variable
    // before the next local-time conversion.
    setenv("TZ", "CST-8", 1);
    tzset();
#endif
  }
};

TEST_F(NexaTimes, FormatOfZeroIsMidnightUtcInLocalTime) {
  EXPECT_EQ(format_time(0), "1970-01-01 08:00:00");
}

TEST_F(NexaTimes, ParseAcceptsEveryDelimiter) {
  const std::int64_t expected = 1527228189;  // 2018-05-25 06:03:09 UTC
  for (const char* text : {"2018-05-25 14:03:09", "2018/05/25T14.03.09", "2018 05 25 14 03 09",
                           "2018--05::25  14:03:09"}) {
    EXPECT_EQ(parse_time(text), expected) << text;
  }
  EXPECT_EQ(format_time(expected), "2018-05-25 14:03:09");
}

TEST_F(NexaTimes, MissingFieldsAreZeroAndAYearAloneIsTheLastDayOfTheYearBefore) {
  // A bare year leaves month and day at zero. The expected 2017-12-31 00:00:00 is one day before
  // 2018-01-01, so these fields are not raised to 1.
  const split_time_t parts = split_time(parse_time("2018"));
  EXPECT_EQ(parts.year, 2017);
  EXPECT_EQ(parts.month, 12);
  EXPECT_EQ(parts.day, 31);
  EXPECT_EQ(parts.hour, 0);
  EXPECT_EQ(parts.minute, 0);
  EXPECT_EQ(parts.second, 0);
  EXPECT_EQ(format_time(parse_time("2018-05-25 14")), "2018-05-25 14:00:00");
}

TEST_F(NexaTimes, TextsWithoutADateFrom1970OnAreMinusOne) {
  // At UTC+8, "1970-01-01 07:59:59" is one second before the epoch, so like the 1969 text it
  // yields -1. "08:00:00" of that day is exactly 0.
  for (const char* text : {"", "abc", "::--", "1969-12-31 23:59:59", "1970-01-01 07:59:59"}) {
    EXPECT_EQ(parse_time(text), -1) << text;
  }
  EXPECT_EQ(parse_time("1970-01-01 08:00:00"), 0);
}

TEST_F(NexaTimes, FormatAndSplitAgreeFieldByField) {
  for (std::int64_t value : {std::int64_t{0}, std::int64_t{951782400}, std::int64_t{1527228189},
                             std::int64_t{4102444799}, std::int64_t{4102444800}}) {
    const split_time_t parts = split_time(value);
    char expected[64];
    // The expected text is built from split_time's fields, so for each value format_time,
    // split_time and parse_time must all agree, and parsing must give back the same seconds.
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", parts.year,
                  parts.month, parts.day, parts.hour, parts.minute, parts.second);
    EXPECT_EQ(format_time(value), expected) << value;
    EXPECT_EQ(parse_time(expected), value) << expected;
  }
}

TEST_F(NexaTimes, NowAgreesWithTheSystemClock) {
  // Reading std::time before and after brackets both library calls. Comparing whole seconds (ms /
  // 1000) keeps sub-second rounding out of the check.
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  const std::uint64_t ms = now_milliseconds();
  const std::int32_t seconds = now_seconds();
  const auto after = static_cast<std::uint64_t>(std::time(nullptr));
  EXPECT_GE(ms / 1000, before);
  EXPECT_LE(ms / 1000, after);
  // now_seconds gives a signed 32-bit value, so both sides are narrowed to unsigned 32 bits and
  // compared at the same width.
  EXPECT_GE(static_cast<std::uint32_t>(seconds), static_cast<std::uint32_t>(before));
  EXPECT_LE(static_cast<std::uint32_t>(seconds), static_cast<std::uint32_t>(after));
}

}  // namespace
