/*
 * Tests for the 42-byte push header. make_push_header builds it from a type, a 32-bit word and a
 * serial number, encode_push_header writes it out and decode_push_header reads it back. The tests
 * pin the layout: type in bytes 0-3 and word in bytes 4-7, both big-endian. The serial number
 * fills bytes 8-39, zero-padded, and a big-endian length sits in bytes 40-41. push_serial_matches
 * compares a received serial number with a configured one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utility/formats/push_header.h"

namespace {

using utility::decode_push_header;
using utility::encode_push_header;
using utility::make_push_header;

TEST(PushHeader, EncodesNumbersBigEndianAndPadsTheSerialNumber) {
  const auto wire = encode_push_header(make_push_header(utility::kPushAcknowledgement, 0x01020304,
                                                        "ABC123"));
  const unsigned char expected_start[] = {0x00, 0x00, 0x80, 0x3A, 0x01, 0x02, 0x03, 0x04,
                                          'A',  'B',  'C',  '1',  '2',  '3'};
  // Bytes 14 to 41 are zero: the padding after the six serial characters and the length, which
  // make_push_header leaves at 0.
  ASSERT_EQ(wire.size(), 42u);
  EXPECT_EQ(std::memcmp(wire.data(), expected_start, sizeof expected_start), 0);
  for (std::size_t at = 14; at < 42; ++at) EXPECT_EQ(wire[at], 0) << "byte " << at;
}

TEST(PushHeader, DecodesWhatItEncodesIncludingTheLength) {
  auto header = make_push_header(utility::kPushMessage, 0xFEDCBA98, "SN");
  // 0x1234 is written high byte first: 0x12 at offset 40, 0x34 at offset 41.
  header.length = 0x1234;
  const auto wire = encode_push_header(header);
  EXPECT_EQ(wire[40], 0x12);
  EXPECT_EQ(wire[41], 0x34);
  const auto back = decode_push_header(wire.data(), wire.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(+back->type, utility::kPushMessage);
  EXPECT_EQ(+back->word, 0xFEDCBA98u);
  EXPECT_EQ(+back->length, 0x1234);
  EXPECT_EQ(utility::push_header_serial(*back), "SN");
}

TEST(PushHeader, ShorterThanFortyTwoBytesIsNoHeader) {
  const auto wire = encode_push_header(make_push_header(utility::kPushHeartbeat, 1, "A"));
  // 41 bytes, zero bytes and a null pointer all decode to nothing.
  EXPECT_FALSE(decode_push_header(wire.data(), 41));
  EXPECT_FALSE(decode_push_header(wire.data(), 0));
  EXPECT_FALSE(decode_push_header(nullptr, 42));
}

TEST(PushHeader, ASerialNumberOfThirtyTwoOrMoreCharactersFillsTheFieldWithoutTerminator) {
  const std::string long_serial(40, 'Z');
  // The 40-character serial is cut to the field's 32 characters with no terminator, and
  // push_header_serial still returns just those 32.
  const auto header = make_push_header(utility::kPushHeartbeat, 0, long_serial);
  EXPECT_EQ(utility::push_header_serial(header), std::string(32, 'Z'));
  const auto wire = encode_push_header(header);
  EXPECT_EQ(wire[39], 'Z');
  EXPECT_EQ(wire[40], 0);  // the length follows; nothing spilled into it
}

// A prefix is another device, and an empty serial number is nobody's.
TEST(PushSerialMatch, OnlyTheSameNonEmptyTextMatches) {
  const std::string long_serial(40, 'Z');
  // sent_serial is what a 40-character serial becomes in the header, so the last case matches a
  // received field against the longer configured value.
  const std::string sent_serial(32, 'Z');
  struct Case {
    const char* received;
    const char* configured;
    bool matches;
  } const cases[] = {
      {"ABC123", "ABC123", true},  {"ABC", "ABC123", false},    {"ABC123", "ABC", false},
      {"", "ABC123", false},       {"ABC123", "", false},       {"", "", false},
      {"ABD", "ABC123", false},    {"XBC123", "ABC123", false}, {"abc123", "ABC123", false},
      {sent_serial.c_str(), long_serial.c_str(), true},
  };
  for (const auto& c : cases) {
    // Matching is exact and case-sensitive: a prefix in either direction, an empty side or one
    // differing character all give false.
    EXPECT_EQ(utility::push_serial_matches(c.received, c.configured), c.matches)
        << c.received << " / " << c.configured;
  }
}

}  // namespace
