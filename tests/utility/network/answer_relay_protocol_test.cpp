// The loopback relay's datagrams: what one search writes, another reads back the same, and
// anything else arriving on its ports (noise, cut or stretched datagrams) is refused.
#include <gtest/gtest.h>

#include <string>

#include "utility/network/answer_relay_protocol.h"

namespace {

namespace relay = utility::answer_relay;

TEST(AnswerRelayProtocol, AForwardedOrRepeatedAnswerKeepsItsBytesAndSender) {
  std::string answer("<Message><SN>1</SN></Message> ");
  answer.push_back('\0');
  answer += "\n\r tail";
  for (const auto kind : {relay::kind_t::forward, relay::kind_t::repeat}) {
    const std::string datagram =
        relay::encode_answer(kind, "10.77.1.10", "10.77.1.1", "40123.7", answer);
    const auto read = relay::decode(datagram.data(), datagram.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, kind);
    EXPECT_EQ(read->adapter, "10.77.1.10");
    EXPECT_EQ(read->sender, "10.77.1.1");
    EXPECT_EQ(read->id, "40123.7");
    EXPECT_EQ(read->answer, answer);
  }
}

TEST(AnswerRelayProtocol, JoinLeaveAndAskToRepeatNameTheAdapter) {
  for (const auto& [datagram, kind] :
       {std::pair{relay::encode_join("192.168.1.10"), relay::kind_t::join},
        std::pair{relay::encode_leave("192.168.1.10"), relay::kind_t::leave},
        std::pair{relay::encode_ask_repeat("192.168.1.10"), relay::kind_t::ask_repeat}}) {
    const auto read = relay::decode(datagram.data(), datagram.size());
    ASSERT_TRUE(read) << datagram;
    EXPECT_EQ(read->kind, kind);
    EXPECT_EQ(read->adapter, "192.168.1.10");
    EXPECT_TRUE(read->answer.empty());
  }
}

TEST(AnswerRelayProtocol, AnswersLongerThanASearchReadsAreCut) {
  const std::string answer(relay::kLongestAnswer + 500, 'x');
  const std::string datagram = relay::encode_answer(relay::kind_t::forward, "10.0.0.1", "10.0.0.2", "1.1", answer);
  const auto read = relay::decode(datagram.data(), datagram.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->answer.size(), relay::kLongestAnswer);
}

TEST(AnswerRelayProtocol, RefusesWhatIsNoRelayDatagram) {
  const std::string forward = relay::encode_answer(relay::kind_t::forward, "10.0.0.1", "10.0.0.2", "1.1", "answer");
  const std::string join = relay::encode_join("10.0.0.1");
  const std::string cases[] = {
      "",
      "<?xml version=\"1.0\"?><Message/>",
      "RWRELAY1",
      "RWRELAY1 X 10.0.0.1 -\n",               // unknown kind
      "RWRELAY1 J  -\n",                        // empty adapter
      "RWRELAY1 J 10.0.0.1 -",                  // no line end
      "RWRELAY1 J 10.0.\x1b[31m -\n",           // control characters in a field
      join + "extra",                           // a join carries nothing after its head
      "RWRELAY1 F 10.0.0.1 -\nanswer",          // a forward without its sender
      "RWRELAY1 R 10.0.0.1 -\nanswer",          // a repeat without its sender
      "RWRELAY1 F 10.0.0.1 10.0.0.2\nanswer",   // a forward without its id
      "RWRELAY1 J 10.0.0.1 10.0.0.2 1.1\n",     // a join with an answer's fields
      "RWRELAY1 Q 10.0.0.1 -\nanswer",          // an ask carries nothing after its head
      "RWRELAY1 F 10.0.0.1 " + std::string(60, '9') + " 1.1\nanswer",  // a field far too long
      forward.substr(0, 12),
      std::string(relay::kLongestRelayDatagram + 1, 'R'),
  };
  for (const std::string& datagram : cases) {
    EXPECT_FALSE(relay::decode(datagram.data(), datagram.size())) << datagram;
  }
  EXPECT_FALSE(relay::decode(nullptr, 10));
}

}  // namespace
