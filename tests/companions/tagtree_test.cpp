// The XML document type of tagtree, through its table as a client of nexa sees it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/companions/xml_client.h"

namespace {

using companiontest::xml_doc_t;

class TagtreeTest : public ::testing::Test {
 protected:
  // Each test needs the tagtree library; a null from load_tagtree is a fatal failure in SetUp, so
  // the test body does not run.
  void SetUp() override { ASSERT_NE(companiontest::load_tagtree(), nullptr) << "tagtree did not load"; }
};

TEST_F(TagtreeTest, BuildsADocumentThatReadsBackElementByElement) {
  xml_doc_t doc;
  ASSERT_TRUE(doc);
  // The arguments are the root's name, the version, the encoding and a fourth text; with version
  // and encoding given, the written text opens with the XML declaration checked below.
  void* root = doc.call(tagtree::xml::create_root, "Message", "1.0", "utf-8", "");
  ASSERT_NE(root, nullptr);
  void* order = doc.add(root, "Order", "DevConfig");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(doc.call(tagtree::xml::parent, order), root);
  EXPECT_EQ(doc.call(tagtree::xml::parent, root), nullptr);
  // Added with no text: read back, its text is expected as "(null)".
  void* empty = doc.add(root, "IP", nullptr);
  void* number = doc.add(root, "UpdateType", nullptr);
  doc.call(tagtree::xml::set_int, number, std::int32_t{-42});
  // The text holds <, & and quotes, so the round trip checks that such characters survive writing
  // and parsing unchanged.
  doc.add(root, "Text", "a<b & \"c\"");

  const std::string text = doc.to_text();
  // rfind with a start position of 0 returns 0 only when the text begins with the declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;

  xml_doc_t back;
  ASSERT_EQ(back.parse(text.c_str()), 1) << text;
  void* r = back.root();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(xml_doc_t::take(back.call(tagtree::xml::get_name, r)), "Message");
  EXPECT_EQ(back.text(back.find(r, "Order")), "DevConfig");
  EXPECT_EQ(back.text(back.find(r, "IP")), "(null)") << "an element added without text has none";
  EXPECT_EQ(back.get_int(back.find(r, "UpdateType"), 7), -42);
  EXPECT_EQ(back.text(back.find(r, "Text")), "a<b & \"c\"");
  // Four children: Order, IP, UpdateType and Text.
  EXPECT_EQ(back.call(tagtree::xml::child_count, r), 4);
  // Children come in the order they were added.
  std::string names;
  for (void* child = back.call(tagtree::xml::first_child, r); child;
       child = back.call(tagtree::xml::next_sibling, child)) {
    names += xml_doc_t::take(back.call(tagtree::xml::get_name, child)) + ",";
  }
  EXPECT_EQ(names, "Order,IP,UpdateType,Text,");
  EXPECT_EQ(empty != nullptr, true);
}

TEST_F(TagtreeTest, FindChildMatchesTheNameExactlyAndOnlyAmongChildren) {
  xml_doc_t doc;
  // Key and KEY differ in case, and one KEY is nested inside Outer, so find must match case
  // exactly, look only at direct children and return the first of two matches ("b", not "second").
  ASSERT_EQ(doc.parse("<Message><Key>a</Key><Outer><KEY>deep</KEY></Outer><KEY>b</KEY>"
                      "<KEY>second</KEY></Message>"),
            1);
  void* root = doc.root();
  EXPECT_EQ(doc.text(doc.find(root, "Key")), "a");
  EXPECT_EQ(doc.text(doc.find(root, "KEY")), "b") << "first child of that name, not a grandchild";
  EXPECT_EQ(doc.find(root, "key"), nullptr);
  EXPECT_EQ(doc.find(nullptr, "KEY"), nullptr);
}

TEST_F(TagtreeTest, GetIntTakesTheLeadingNumberOrTheDefault) {
  struct Case {
    const char* element;
    std::int32_t expected;
  };
  // Each element is read with a default of 10: 0x1F gives 31, letters after 12 are dropped, no
  // digits (or only a sign, or no text) gives the default, and a value past 32 bits gives
  // INT32_MAX.
  const Case cases[] = {
      {"<v>17</v>", 17},        {"<v> -3 </v>", -3},   {"<v>0x1F</v>", 31},
      {"<v>12abc</v>", 12},     {"<v>abc</v>", 10},    {"<v></v>", 10},
      {"<v/>", 10},             {"<v>+</v>", 10},      {"<v>99999999999</v>", INT32_MAX},
  };
  for (const Case& c : cases) {
    xml_doc_t doc;
    ASSERT_EQ(doc.parse(c.element), 1) << c.element;
    EXPECT_EQ(doc.get_int(doc.root(), 10), c.expected) << c.element;
  }
}

TEST_F(TagtreeTest, TextThatIsNotXmlLeavesAnEmptyDocument) {
  const char* texts[] = {"", "not xml", "<a><b></a>", "<a>unterminated", "<<>>"};
  for (const char* text : texts) {
    xml_doc_t doc;
    // The document already holds <old/> before the bad text, so the checks below show that a
    // failed parse also drops the earlier root.
    ASSERT_EQ(doc.parse("<old/>"), 1);
    EXPECT_EQ(doc.parse(text), 0) << text;
    EXPECT_EQ(doc.root(), nullptr) << text;
    EXPECT_EQ(doc.find(doc.root(), "a"), nullptr) << text;
  }
}

TEST_F(TagtreeTest, AttributesAndFilesRoundTrip) {
  // The name includes the run's random seed, so runs with different seeds write different files.
  const auto path = std::filesystem::temp_directory_path() /
                    ("tagtree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                     ".xml");
  {
    xml_doc_t doc;
    void* root = doc.call(tagtree::xml::create_root, "Table", "", "", "");
    ASSERT_NE(root, nullptr);
    void* row = doc.add(root, "Row", "x");
    EXPECT_EQ(doc.call(tagtree::xml::set_attribute, row, "name", "cam 1"), 1);
    // Version and encoding were given empty, so the text starts straight at the root element.
    EXPECT_EQ(doc.to_text().rfind("<Table>", 0), 0u) << "no declaration without its values";
    ASSERT_EQ(doc.call(tagtree::xml::save_file, path.string().c_str()), 1);
  }
  xml_doc_t back;
  ASSERT_EQ(back.call(tagtree::xml::load_file, path.string().c_str()), 1);
  void* row = back.find(back.root(), "Row");
  EXPECT_EQ(xml_doc_t::take(back.call(tagtree::xml::get_attribute, row, "name")), "cam 1");
  // A missing attribute reads back as "(null)", as an element without text does.
  EXPECT_EQ(xml_doc_t::take(back.call(tagtree::xml::get_attribute, row, "none")), "(null)");
  EXPECT_EQ(back.call(tagtree::xml::remove_child, back.root(), row), 1);
  EXPECT_EQ(back.find(back.root(), "Row"), nullptr);
  std::filesystem::remove(path);
  // The file was just removed, so this load must report failure with 0.
  EXPECT_EQ(back.call(tagtree::xml::load_file, path.string().c_str()), 0);
}

}  // namespace
