/*
 * Checks read_answer, which turns one received datagram into an answer_t: a device_info_t filled
 * from the children of a <Message> element plus the sender's address, with status 0 when the bytes
 * are an answer and 1 when they are not. The helpers build the datagram text from named elements,
 * so each test states only the children it cares about. The fixture first makes sure the XML and
 * socket libraries are loaded. The last test shows the same well-formed answer failing with status
 * 1 when the XML document type is not available.
 */
#include "utility/network/answer_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/utility/network/companions_loaded.h"

namespace {

using utility::answer_t;
using utility::device_info_t;
using utility::read_answer;

// Passes the string's size rather than relying on a terminator, so cases with embedded NULs reach
// the reader whole. The default sender is the address the tests expect back in info.from.
answer_t read(const std::string& text, const char* sender = "10.0.0.7") {
  return read_answer(text.data(), text.size(), sender);
}

// element("SN", "x") gives "<SN>x</SN>". The text is not escaped, so markup in it reaches the
// reader as markup.
std::string element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + text + "</" + name + ">";
}

// Wraps the children in <Message> and appends a trailing space, the same shape the device role's
// answers have.
std::string message(const std::string& children) { return "<Message>" + children + "</Message> "; }

class AnswerReaderTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test body when the companion libraries cannot be loaded, instead
  // of reporting every field as wrong.
  void SetUp() override { ASSERT_TRUE(networktest::companions_loaded()); }
};

TEST_F(AnswerReaderTest, FillsEveryFieldFromItsElement) {
  const std::string text = message(
      element("DevName", "Cam 1") + element("DevType", "IPC") + element("SN", "SN123") +
      element("KEY", "K9") + element("IPStatus", "2") + element("Url", "http://10.0.0.7:8080/") +
      element("MUrl", "rtsp://m") + element("VideoChannel", "4") + element("Upnp", "on") +
      element("Mac", "00:11:22:33:44:55") + element("WifiMac", "66:77:88:99:AA:BB") +
      element("Ver", "1.2.3") + element("Update", "1") + element("Lot", "L1") +
      element("ChannelName", "通道一"));
  const answer_t answer = read(text);
  const device_info_t& d = answer.info;
  EXPECT_EQ(answer.status, 0);
  EXPECT_STREQ(d.dev_name, "Cam 1") << "a space inside a value stays";
  EXPECT_STREQ(d.dev_type, "IPC");
  EXPECT_STREQ(d.sn, "SN123");
  EXPECT_STREQ(d.key, "K9");
  // The unary plus promotes the small integer fields, so gtest prints a mismatch as a number
  // rather than as a character.
  EXPECT_EQ(+d.ip_status, 2);
  EXPECT_EQ(+d.port, 8080);
  EXPECT_STREQ(d.host, "10.0.0.7");
  EXPECT_STREQ(d.murl, "rtsp://m");
  EXPECT_EQ(+d.video_channel, 4);
  EXPECT_STREQ(d.upnp, "on");
  EXPECT_STREQ(d.mac, "00:11:22:33:44:55");
  EXPECT_STREQ(d.wifi_mac, "66:77:88:99:AA:BB");
  EXPECT_STREQ(d.ver, "1.2.3");
  EXPECT_EQ(+d.update, 1);
  EXPECT_STREQ(d.lot, "L1");
  // A multi-byte UTF-8 value comes through byte for byte.
  EXPECT_STREQ(d.channel_name, "通道一");
  // from is the sender passed to read_answer, not any element of the message.
  EXPECT_STREQ(d.from, "10.0.0.7");
}

TEST_F(AnswerReaderTest, EmptyLongAndMissingElements) {
  // One answer holds every edge at once: empty text, a value longer than its field, an Update that
  // is not a number and a long channel name.
  const answer_t answer = read(message(element("DevName", "") + element("SN", std::string(80, 's')) +
                                       element("Lot", "") + "<Update>none</Update>" +
                                       element("ChannelName", std::string(300, 'c'))));
  EXPECT_EQ(answer.status, 0);
  EXPECT_STREQ(answer.info.dev_name, "0") << "an element without text reads as 0";
  // 80 bytes of SN are cut to their first 63.
  EXPECT_EQ(std::string(answer.info.sn), std::string(63, 's'));
  EXPECT_STREQ(answer.info.lot, "") << "Lot without text stays empty";
  EXPECT_EQ(+answer.info.update, 10) << "an Update without a number reads as 10";
  // 300 bytes of channel name are cut to their first 259.
  EXPECT_EQ(std::string(answer.info.channel_name), std::string(259, 'c'));
  EXPECT_STREQ(answer.info.dev_type, "") << "a missing element leaves its field empty";
  // Unlike the non-numeric Update above, which reads as 10, an answer with no Update element at
  // all leaves the field at 0.
  EXPECT_EQ(+read(message(element("SN", "x"))).info.update, 0) << "no Update element: 0";
}

TEST_F(AnswerReaderTest, UrlGivesPortAndHost) {
  struct Case {
    const char* url;
    std::uint16_t port;
    const char* host;
  };
  // The expected values follow the split as these cases pin it down. 65537 does not fit in 16 bits
  // and is kept as 65537 - 65536 = 1. The long host name is cut to its first 31 bytes,
  // "a-host-name-that-is-longer-than".
  const Case cases[] = {
      {"http://192.168.1.20:8080/", 8080, "192.168.1.20"},
      {"http://192.168.1.20:80", 80, "192.168.1.20"},
      {"192.168.1.20:80/x", 80, ""},  // no "//": no host
      {"http://192.168.1.20:", 0, "192.168.1.20"},  // no digits after the colon
      {"http://192.168.1.20", 0, "192.168.1.20"},  // the only colon is the scheme's
      {"http://h:65537/", 1, "h"},  // kept in 16 bits
      {"h:80", 0, ""},  // a colon but no slash: no port
      {"//a-host-name-that-is-longer-than-thirty-one:1/", 1, "a-host-name-that-is-longer-than"},
  };
  for (const Case& c : cases) {
    // Each URL gets an answer of its own, so fields from one case cannot carry into the next. The
    // URL is streamed into any failure to name the case.
    const answer_t answer = read(message(element("Url", c.url)));
    EXPECT_EQ(+answer.info.port, c.port) << c.url;
    EXPECT_STREQ(answer.info.host, c.host) << c.url;
  }
}

TEST_F(AnswerReaderTest, DatagramsThatAreNoAnswerAreDropped) {
  std::string utf16;
  // Following each byte with a zero gives the UTF-16LE form of an ASCII answer. The reader sees
  // "<" followed by a NUL and must refuse it.
  for (char c : message(element("SN", "wide"))) {
    utf16 += c;
    utf16 += '\0';
  }
  std::string garbage;
  // A fixed pattern of printable bytes starting at '!' and spanning 90 values. It is
  // deterministic, so a failure reproduces exactly.
  for (int i = 0; i < 300; ++i) garbage += static_cast<char>('!' + (i * 37) % 90);
  // 9000 bytes of name make the answer longer than 8192. Cut to 8192 bytes it loses its closing
  // tags. Read whole, it is accepted, as checked after the loop.
  const std::string long_answer = message(element("DevName", std::string(9000, 'n')));
  const std::vector<std::string> cases = {
      " ",                                                     // nothing but the trailing space
      "",                                                      //
      "not xml at all",                                        // no element
      garbage,                                                 // over 100 bytes of noise
      "<Message><SN>cut",                                      // cut short
      std::string(9000, '<'),                                  // huge
      long_answer.substr(0, 8192),                             // a 9 KB answer cut to the buffer
      std::string("<Message><SN>a\0b</SN></Message>", 30),    // a NUL ends the text
      utf16,                                                   // UTF-16: "<" and a NUL
      "<Answer><SN>x</SN></Answer>",                           // another document
  };
  // Every refused datagram must give status 1, is_answer false and an empty SN, so a caller never
  // sees a half-filled device.
  for (const std::string& text : cases) {
    const answer_t answer = read(text);
    EXPECT_FALSE(answer.is_answer) << text.substr(0, 40);
    EXPECT_EQ(answer.status, 1) << text.substr(0, 40);
    EXPECT_STREQ(answer.info.sn, "") << text.substr(0, 40);
  }
  // The same long answer uncut is accepted, so the refusal of its 8192-byte copy does not come
  // from its length alone.
  const answer_t whole = read(long_answer);
  EXPECT_TRUE(whole.is_answer);
  EXPECT_EQ(whole.status, 0);
  EXPECT_STREQ(whole.info.from, "10.0.0.7");
  // A full buffer without a terminator: only the given bytes are read (ASan watches the edge).
  const std::string answer_text = message(element("SN", "edge"));
  // The vector holds exactly the answer's bytes with no terminator after them, unlike the buffer
  // behind a std::string. A null sender leaves from empty.
  std::vector<char> exact(answer_text.begin(), answer_text.end());
  const answer_t edge = read_answer(exact.data(), exact.size(), nullptr);
  EXPECT_EQ(edge.status, 0);
  EXPECT_STREQ(edge.info.sn, "edge");
  EXPECT_STREQ(edge.info.from, "");
}

// This test only shows something when it runs before anything has loaded the XML library. In a
// shared run the fixture above has already loaded it, and the test skips.
TEST(AnswerReaderWithoutXml, ReportsAFailureWhenTheDocumentTypeIsMissing) {
  // Runs in its own process only when tagtree is not loaded yet; otherwise there is nothing to
  // show here.
  if (_bio_query_type_(TAGTREE_XML_UID)) GTEST_SKIP() << "tagtree already loaded";
  // The same answer that the fixture tests accept is reported as status 1 here.
  const answer_t answer = read(message(element("SN", "x")));
  EXPECT_EQ(answer.status, 1);
}

}  // namespace
