/*
 * Tests for parse_name_table and compose_name_table. Parsing reads alternating name and address
 * tokens split by any run of spaces, CR and LF. It adds only names not already in the table.
 * Composing writes one "name address" line per entry, each ending in CR LF. Composed text read
 * back through parse gives the same table.
 */
#include <gtest/gtest.h>

#include <string>

#include "utility/formats/name_table.h"

namespace {

using utility::name_table_t;

// Parses into an empty table, so each case sees only what the text adds.
name_table_t parse(std::string_view text) {
  name_table_t table;
  utility::parse_name_table(text, table);
  return table;
}

TEST(NameTable, ReadsPairsSeparatedByAnyRunOfSpacesAndLineEnds) {
  const name_table_t expected{{"camera1", "192.168.1.20"}, {"camera2", "192.168.1.21"}};
  // The last text lists the names in reverse order and still compares equal, so the table does not
  // keep input order.
  const char* const texts[] = {
      "camera1 192.168.1.20\r\ncamera2 192.168.1.21\r\n",
      "camera1 192.168.1.20\ncamera2 192.168.1.21",
      "camera1 192.168.1.20 camera2 192.168.1.21",
      "  \r\n camera1\r\n\r\n192.168.1.20   camera2\n192.168.1.21\r\n\r\n",
      "camera2 192.168.1.21\r\ncamera1 192.168.1.20\r\n",
  };
  for (const char* text : texts) EXPECT_EQ(parse(text), expected) << text;
}

TEST(NameTable, TheFirstAddressOfANameWinsAndAnUnpairedLastTokenIsIgnored) {
  // camera1 keeps its first address, and the trailing camera9 has no address token, so it adds
  // nothing.
  EXPECT_EQ(parse("camera1 10.0.0.1\r\ncamera1 10.0.0.2\r\ncamera9"),
            (name_table_t{{"camera1", "10.0.0.1"}}));
}

TEST(NameTable, ParsingIntoAFilledTableKeepsItsAddresses) {
  name_table_t table{{"camera1", "10.0.0.1"}};
  utility::parse_name_table("camera1 10.0.0.9 camera2 10.0.0.2", table);
  EXPECT_EQ(table, (name_table_t{{"camera1", "10.0.0.1"}, {"camera2", "10.0.0.2"}}));
}

TEST(NameTable, TabsAndOtherBytesArePartOfTokens) {
  // Only spaces and line ends split tokens: the tab stays inside "a\tb" and the two high bytes
  // stay inside the second token. The lone "d" is unpaired.
  EXPECT_EQ(parse("a\tb c\xC3\xA9 d"), (name_table_t{{"a\tb", "c\xC3\xA9"}}));
}

TEST(NameTable, APairWhoseAddressWouldNotFitTheLookupBufferIsLeftOut) {
  const std::string longest(utility::name_service::address_size - 1, '1');
  const std::string too_long(utility::name_service::address_size, '2');
  EXPECT_EQ(parse("a " + longest + " b " + too_long + " b 10.0.0.2 c " + too_long),
            (name_table_t{{"a", longest}, {"b", "10.0.0.2"}}));
}

TEST(NameTable, ComposesOneLinePerNameInNameOrder) {
  const name_table_t table{{"b", "2.2.2.2"}, {"a", "1.1.1.1"}, {"c", "3.3.3.3"}};
  // Inserted as b, a, c but composed as a, b, c.
  EXPECT_EQ(utility::compose_name_table(table),
            "a 1.1.1.1\r\nb 2.2.2.2\r\nc 3.3.3.3\r\n");
  EXPECT_EQ(utility::compose_name_table({}), "");
}

TEST(NameTable, ALargeTableComposesWholeAndReadsBackTheSame) {
  name_table_t table;
  for (int n = 0; n < 200; ++n) {
    table.emplace("camera-" + std::to_string(n), "10.1." + std::to_string(n / 250) + "." +
                                                     std::to_string(n % 250));
  }
  const std::string text = utility::compose_name_table(table);
  ASSERT_GT(text.size(), 4000u);
  EXPECT_EQ(parse(text), table);
}

}  // namespace
