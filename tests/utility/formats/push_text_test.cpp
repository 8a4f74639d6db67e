/*
 * Tests for read_push_text, which reads a text of the exact shape
 * {"aps":"…","sn":"…","channel":"…"} into a push_message_t. It fills the alert text, the serial
 * number, an integer channel and a zeroed reserved field. Members are found by where their names
 * fall in the text, not by a JSON parser. Any other order, spacing or quoting yields nothing. Long
 * values are cut to their fields, the channel comes from its leading digits, and reading stops at
 * the first NUL.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "utility/formats/push_text.h"

namespace {

// Passes the string's full size, so embedded NULs reach the reader.
std::optional<push_message_t> read(const std::string& text) {
  return utility::read_push_text(text.data(), text.size());
}

std::string push_text(const std::string& alert, const std::string& sn, const std::string& channel) {
  // Values are pasted in unescaped, which lets the tests put quotes and member names inside them.
  return R"({"aps":")" + alert + R"(","sn":")" + sn + R"(","channel":")" + channel + R"("})";
}

TEST(PushText, ReadsTheThreeMembersByPosition) {
  const auto message = read(push_text("Motion", "ABC123", "2"));
  ASSERT_TRUE(message);
  EXPECT_STREQ(message->text, "Motion");
  EXPECT_STREQ(message->sn, "ABC123");
  EXPECT_EQ(+message->channel, 2);
  EXPECT_EQ(+message->reserved, 0);
}

TEST(PushText, ValuesThatLookLikeMemberNamesInTheAlertAreKept) {
  // The alert is cut from the first "aps" to the last "sn", so "sn" and "aps" inside it are text.
  const auto message = read(push_text(R"(snow aps sn "x")", "S1", "12"));
  ASSERT_TRUE(message);
  EXPECT_STREQ(message->text, R"(snow aps sn "x")");
  EXPECT_STREQ(message->sn, "S1");
  EXPECT_EQ(+message->channel, 12);
  // An sn whose value is the text "channel" is still read as the serial number, and the channel is
  // still 3.
  const auto named_channel = read(push_text("Motion", "channel", "3"));
  ASSERT_TRUE(named_channel);
  EXPECT_STREQ(named_channel->sn, "channel");
  EXPECT_EQ(+named_channel->channel, 3);
}

TEST(PushText, EmptyValuesGiveEmptyTextsAndChannelZero) {
  const auto message = read(push_text("", "", ""));
  ASSERT_TRUE(message);
  EXPECT_STREQ(message->text, "");
  EXPECT_STREQ(message->sn, "");
  EXPECT_EQ(+message->channel, 0);
}

TEST(PushText, LongValuesAreCutToTheirFieldsAndTerminated) {
  // A 300-character alert keeps 210 characters and a 20-character serial number keeps 13, each
  // terminated.
  const auto message = read(push_text(std::string(300, 'a'), std::string(20, 's'), "7"));
  ASSERT_TRUE(message);
  EXPECT_EQ(std::string(message->text), std::string(210, 'a'));
  EXPECT_EQ(std::string(message->sn), std::string(13, 's'));
  EXPECT_EQ(+message->channel, 7);
}

TEST(PushText, ChannelIsItsLeadingDigits) {
  struct Case {
    const char* channel;
    std::int32_t value;
  } const cases[] = {{"15", 15},          {"3x", 3},      {"x3", 0},
                     {"-4", 0},           {"007", 7},     {"99999999999999", INT32_MAX}};
  for (const auto& c : cases) {
    const auto message = read(push_text("a", "b", c.channel));
    ASSERT_TRUE(message) << c.channel;
    EXPECT_EQ(+message->channel, c.value) << c.channel;
  }
}

TEST(PushText, TheTextEndsAtItsFirstNul) {
  std::string text = push_text("Motion", "ABC123", "2");
  // A NUL after the closing brace ends the text there, so the garbage behind it is never seen.
  const std::string with_tail = text + std::string(1, '\0') + "garbage\"}";
  EXPECT_TRUE(read(with_tail));
  std::string cut = text;
  // Offset 10 is the "t" of Motion, so the text ends before "sn" and "channel" and nothing is
  // read.
  cut[10] = '\0';
  EXPECT_FALSE(read(cut));
}

// Each of these would make the position rules cut before the start or past the end of the text,
// or cut the wrong member: none is delivered.
TEST(PushText, TextsOfAnotherShapeYieldNothing) {
  const std::string good = push_text("Motion", "ABC123", "2");
  // Covers reordered members, "sn" inside a later value, a channel value equal to its member name,
  // spaces after the brace, after a colon or after the end, an unquoted channel, missing members,
  // bare names, a cut text and an empty one.
  const char* const cases[] = {
      R"({"sn":"ABC123","aps":"Motion","channel":"2"})",
      R"({"aps":"Motion","channel":"2","sn":"ABC123"})",
      R"({"channel":"2","sn":"ABC123","aps":"Motion"})",
      R"({"aps":"Motion","sn":"ABsnC","channel":"2"})",
      R"({"aps":"Motion","sn":"ABC","channel":"2sn"})",
      R"({"aps":"Motion","sn":"ABC123","channel":"channel"})",
      R"({ "aps":"Motion","sn":"ABC123","channel":"2"})",
      R"({"aps": "Motion","sn":"ABC123","channel":"2"})",
      R"({"aps":"Motion","sn":"ABC123","channel":"2"} )",
      R"({"aps":"Motion","sn":"ABC123","channel":2})",
      R"({"aps":"Motion","sn":"ABC123"})",
      R"({"aps":"Motion","channel":"2"})",
      R"({"sn":"ABC123","channel":"2"})",
      R"(apssnchannel)",
      R"(channelsnaps)",
      R"({"aps":"sn","channel":"})",
      R"({"aps")",
      "",
  };
  for (const char* text : cases) EXPECT_FALSE(read(text)) << text;
  // Every proper prefix of a good text fails, down to a missing closing brace.
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(read(good.substr(0, length))) << "first " << length << " characters";
  }
}

// A null pointer with a nonzero length yields nothing.
TEST(PushText, NullTextYieldsNothing) { EXPECT_FALSE(utility::read_push_text(nullptr, 5)); }

}  // namespace
