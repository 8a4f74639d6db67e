/*
 * Checks the MD5 class against the reference digests of RFC 1321 and shows that text fed through
 * several update calls gives the same digest as one call over the whole text.
 */
#include "utility/network/md5_crypt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using utility::CMD5Crypt;

// The test suite of RFC 1321, appendix A.5.
TEST(CMD5Crypt, MatchesTheReferenceVectors) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  // The quoted text is printed with a failure, so an empty input still shows as "".
  for (const Case& c : cases) EXPECT_EQ(CMD5Crypt::hex_upper(c.text), c.digest) << '"' << c.text << '"';
}

TEST(CMD5Crypt, PiecesAcrossBlockBoundariesGiveTheWholeTextsDigest) {
  std::string text;
  // The 300 bytes repeat the alphabet, so each piece size below crosses the 64-byte block edges at
  // different offsets.
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + i % 26));
  for (std::size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    CMD5Crypt md5;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      // The last piece is cut to what remains: pieces of 200 give 200 bytes, then 100.
      md5.update(text.data() + at, std::min(piece, text.size() - at));
    }
    CMD5Crypt whole;
    whole.update(text.data(), text.size());
    EXPECT_EQ(md5.finish(), whole.finish()) << "pieces of " << piece;
  }
  // Lengths around the padding boundary (55, 56, 64 bytes) are where a padding fault shows.
  EXPECT_EQ(CMD5Crypt::hex_upper(std::string(55, 'a')), "EF1772B6DFF9A122358552954AD0DF65");
  EXPECT_EQ(CMD5Crypt::hex_upper(std::string(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
  EXPECT_EQ(CMD5Crypt::hex_upper(std::string(64, 'a')), "014842D480B571495A4A0363793F7367");
}

}  // namespace
