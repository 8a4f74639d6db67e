#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8AndWideRoundTrip) {
  const std::string samples[] = {"", "cam1.rkv", "转码服务启动...", "каме ра", "emoji \xF0\x9F\x8E\xA5",
                                 "quote\" and 'apostrophe'"};
  for (const std::string& utf8 : samples) {
    EXPECT_EQ(platform::utf8_from_wide(platform::wide_from_utf8(utf8)), utf8) << utf8;
  }
  EXPECT_EQ(platform::wide_from_utf8("\xE8\xBD\xAC"), std::wstring(L"\u8F6C"));
}

#ifndef _WIN32
TEST(Text, InvalidUtf8BytesSurviveTheWideForm) {
  // Linux file names are bytes; one that is not valid UTF-8 must still name the same file.
  const std::string names[] = {std::string("bad\xFF\xFE.rkv"), std::string("\xC0\xAF overlong"),
                               std::string("cut \xE8\xBD"), std::string("\xED\xA0\x80 surrogate")};
  for (const std::string& name : names) {
    EXPECT_EQ(platform::utf8_from_wide(platform::wide_from_utf8(name)), name);
  }
}
#endif

}  // namespace
