// "uid.impl.xml.xml": an XML document over pugixml, registered while the library loads.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include <nexa/nexa.h>

#include "companions/tagtree/include/tagtree/xml.h"

namespace {

// The object nexa creates for this type; every slot reaches its pugixml document through doc_of.
class xml_doc_t : public nexa::bio_base_t<xml_doc_t> {
 public:
  pugi::xml_document doc;
};

pugi::xml_document& doc_of(void* object) { return static_cast<xml_doc_t*>(object)->doc; }

// Handles are pugixml's own node records; only elements are handed out.
pugi::xml_node node_of(void* handle) {
  // A null handle gives pugixml's empty node, on which queries answer empty or false.
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(handle));
}

void* handle_of(pugi::xml_node node) {
  // Text, declaration and other non-element nodes, as well as empty nodes, all map to null, so
  // callers are only ever handed element handles.
  return node.type() == pugi::node_element ? node.internal_object() : nullptr;
}

// Copies into the nexa heap for the caller to free with mem_free; a null text stays null.
char* copy_text(const char* text) { return text ? mem_strdup(text) : nullptr; }

// The element's character data: its first text or CDATA child, as pugixml's text() takes it.
const char* text_of(pugi::xml_node node) {
  // Null for an element with no text or CDATA child, for instance one that has only child
  // elements.
  pugi::xml_text text = node.text();
  return text ? text.get() : nullptr;
}

// The number at the start of the text (after blanks and a sign): decimal, or hexadecimal after
// 0x; out-of-range values are clamped.
bool leading_int64(const char* text, std::int64_t& value) {
  // The blank and sign skipping only checks that a number follows; strtoll parses again from the
  // start, sign included. For example, " -0x1F" gives -31, "x12" gives false, and "0x" alone fails
  // the hex test and reads as decimal 0.
  if (!text) return false;
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                   std::isxdigit(static_cast<unsigned char>(p[2]));
  if (!hex && !std::isdigit(static_cast<unsigned char>(p[0]))) return false;
  value = std::strtoll(text, nullptr, hex ? 16 : 10);
  return true;
}

// Slots. No exception leaves one (nexa::no_throw): the only one pugixml raises is a failed
// allocation, which reads as the slot's "none".

std::int32_t parse(void* object, const char* text) {
  return nexa::no_throw<std::int32_t>(0, [&] {
    pugi::xml_document& doc = doc_of(object);
    // A null text is handed to pugixml as an empty string. A failed parse resets the document, so
    // no partial tree stays behind.
    const pugi::xml_parse_result result = doc.load_string(text ? text : "");
    if (!result) doc.reset();
    return result ? 1 : 0;
  });
}

class text_writer_t : public pugi::xml_writer {
 public:
  // Collects every chunk pugixml writes into one string.
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
  std::string text;
};

char* to_text(void* object) {
  return nexa::no_throw<char*>(nullptr, [&] {
    text_writer_t writer;
    // Raw format writes no indentation and no line breaks; format_no_declaration keeps pugixml
    // from adding a declaration of its own.
    doc_of(object).save(writer, "", pugi::format_raw | pugi::format_no_declaration,
                        pugi::encoding_utf8);
    return mem_strdup(writer.text.c_str());
  });
}

void* root(void* object) { return handle_of(doc_of(object).document_element()); }

void* create_root(void* object, const char* name, const char* version, const char* encoding,
                  const char* standalone) {
  return nexa::no_throw<void*>(nullptr, [&]() -> void* {
    pugi::xml_document& doc = doc_of(object);
    // The reset comes before the name check, so a null or empty name still empties the document
    // and returns null.
    doc.reset();
    if (!name || !*name) return nullptr;
    const bool any = (version && *version) || (encoding && *encoding) ||
                     (standalone && *standalone);
    if (any) {
      pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
      // A declaration is written when any of the three is given, and then always has a version,
      // defaulting to 1.0.
      declaration.append_attribute("version") = version && *version ? version : "1.0";
      if (encoding && *encoding) declaration.append_attribute("encoding") = encoding;
      if (standalone && *standalone) declaration.append_attribute("standalone") = standalone;
    }
    return handle_of(doc.append_child(name));
  });
}

std::int32_t get_int(void*, void* node, std::int32_t def) {
  std::int64_t value = 0;
  if (!node || !leading_int64(text_of(node_of(node)), value)) return def;
  // Wider values are clamped: "5000000000" gives INT32_MAX.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int64_t get_int64(void*, void* node, std::int64_t def) {
  std::int64_t value = 0;
  if (!node || !leading_int64(text_of(node_of(node)), value)) return def;
  return value;
}

double get_double(void*, void* node, double def) {
  if (!node) return def;
  const char* text = text_of(node_of(node));
  if (!text) return def;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod skips leading blanks; a text that starts with no number, such as "abc", leaves end at
  // text and gives def.
  return end == text ? def : value;
}

std::uint8_t get_bool(void*, void* node, std::uint8_t def) {
  if (!node) return def;
  pugi::xml_text text = node_of(node).text();
  // def only when the element has no text child at all; otherwise pugixml's as_bool decides from
  // the first character.
  return text ? (text.as_bool() ? 1 : 0) : def;
}

char* get_text(void*, void* node) {
  if (!node) return nullptr;
  return nexa::no_throw<char*>(nullptr, [&] { return copy_text(text_of(node_of(node))); });
}

char* get_name(void*, void* node) {
  if (!node) return nullptr;
  return nexa::no_throw<char*>(nullptr, [&] { return copy_text(node_of(node).name()); });
}

char* get_attribute(void*, void* node, const char* name) {
  if (!node || !name) return nullptr;
  return nexa::no_throw<char*>(nullptr, [&]() -> char* {
    pugi::xml_attribute attribute = node_of(node).attribute(name);
    return attribute ? copy_text(attribute.value()) : nullptr;
  });
}

std::uint8_t set_attribute(void*, void* node, const char* name, const char* value) {
  if (!node || !name || !*name) return 0;
  return nexa::no_throw<std::uint8_t>(0, [&]() -> std::uint8_t {
    pugi::xml_node element = node_of(node);
    pugi::xml_attribute attribute = element.attribute(name);
    // Reusing an existing attribute keeps names from being duplicated; a null value is written as
    // an empty one.
    if (!attribute) attribute = element.append_attribute(name);
    return attribute && attribute.set_value(value ? value : "") ? 1 : 0;
  });
}

std::uint8_t set_text(void*, void* node, const char* text) {
  if (!node) return 0;
  return nexa::no_throw<std::uint8_t>(0, [&]() -> std::uint8_t {
    // text().set creates the text child when the element has none.
    return node_of(node).text().set(text ? text : "") ? 1 : 0;
  });
}

std::uint8_t set_double(void*, void* node, double value) {
  if (!node) return 0;
  return nexa::no_throw<std::uint8_t>(0, [&]() -> std::uint8_t {
    return node_of(node).text().set(value) ? 1 : 0;
  });
}

void set_int(void*, void* node, std::int32_t value) {
  if (!node) return;
  // The result is dropped because this slot returns nothing.
  nexa::no_throw<bool>(false, [&] { return node_of(node).text().set(value); });
}

std::uint8_t set_bool(void*, void* node, std::uint8_t value) {
  if (!node) return 0;
  return nexa::no_throw<std::uint8_t>(0, [&]() -> std::uint8_t {
    return node_of(node).text().set(value != 0) ? 1 : 0;
  });
}

std::int32_t load_file(void* object, const char* path) {
  if (!path) return 0;
  return nexa::no_throw<std::int32_t>(0, [&] {
    pugi::xml_document& doc = doc_of(object);
    const pugi::xml_parse_result result = doc.load_file(path);
    // As in parse, a failed load leaves the document empty.
    if (!result) doc.reset();
    return result ? 1 : 0;
  });
}

std::int32_t save_file(void* object, const char* path) {
  if (!path) return 0;
  return nexa::no_throw<std::int32_t>(0, [&] {
    // Unlike to_text, the file is indented by two spaces.
    return doc_of(object).save_file(path, "  ", pugi::format_default | pugi::format_no_declaration,
                                    pugi::encoding_utf8)
               ? 1
               : 0;
  });
}

// Skips forward past non-element siblings; last_element does the same going backward.
pugi::xml_node first_element(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

pugi::xml_node last_element(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.previous_sibling();
  return node;
}

void* first_child(void*, void* node) {
  return node ? handle_of(first_element(node_of(node).first_child())) : nullptr;
}

void* next_sibling(void*, void* node) {
  return node ? handle_of(first_element(node_of(node).next_sibling())) : nullptr;
}

void* previous_sibling(void*, void* node) {
  return node ? handle_of(last_element(node_of(node).previous_sibling())) : nullptr;
}

void* last_child(void*, void* node) {
  return node ? handle_of(last_element(node_of(node).last_child())) : nullptr;
}

// Counts only element children; text, comments and other node types are left out.
std::int32_t child_count(void*, void* node) {
  if (!node) return 0;
  std::int32_t count = 0;
  for (pugi::xml_node child : node_of(node).children()) {
    if (child.type() == pugi::node_element) ++count;
  }
  return count;
}

void* add_child(void*, void* parent, const char* name, const char* text) {
  if (!parent || !name || !*name) return nullptr;
  return nexa::no_throw<void*>(nullptr, [&]() -> void* {
    pugi::xml_node child = node_of(parent).append_child(name);
    // The text is set only when one is given, and the child is returned even if setting it fails.
    if (child && text) child.text().set(text);
    return handle_of(child);
  });
}

std::uint8_t remove_child(void*, void* parent, void* node) {
  if (!parent || !node) return 0;
  // False when node is not a child of parent. Once removed, the handles of the node and of its
  // descendants no longer refer to anything.
  return node_of(parent).remove_child(node_of(node)) ? 1 : 0;
}

// The document element's parent is the document node, which is not an element, so handle_of turns
// it into null.
void* parent(void*, void* node) { return node ? handle_of(node_of(node).parent()) : nullptr; }

void* next_named(void*, void* node, const char* name) {
  return node && name ? handle_of(node_of(node).next_sibling(name)) : nullptr;
}

void clear(void* object) { doc_of(object).reset(); }

void* find_child(void*, void* node, const char* name) {
  if (!node || !name) return nullptr;
  // child(name) can also match a non-element node of that name, so the loop continues to the next
  // sibling of that name until it reaches an element.
  for (pugi::xml_node child = node_of(node).child(name); child; child = child.next_sibling(name)) {
    if (child.type() == pugi::node_element) return handle_of(child);
  }
  return nullptr;
}

nexa::type_tables_t<TAGTREE_SLOT_COUNT> tables;

// Runs during static initialization as the library loads, filling `tables` and registering
// xml_doc_t under TAGTREE_XML_UID, each function placed in its slot through the matching slot id.
[[maybe_unused]] const bool registered = [] {
  namespace x = tagtree::xml;
  nexa::register_type<xml_doc_t>(
      tables, TAGTREE_XML_UID,
      {x::parse.fill(&parse), x::to_text.fill(&to_text), x::root.fill(&root),
       x::create_root.fill(&create_root), x::get_int.fill(&get_int),
       x::get_int64.fill(&get_int64), x::get_double.fill(&get_double),
       x::get_bool.fill(&get_bool), x::get_text.fill(&get_text), x::get_name.fill(&get_name),
       x::get_attribute.fill(&get_attribute), x::set_attribute.fill(&set_attribute),
       x::set_text.fill(&set_text), x::set_double.fill(&set_double), x::set_int.fill(&set_int),
       x::set_bool.fill(&set_bool), x::load_file.fill(&load_file), x::save_file.fill(&save_file),
       x::first_child.fill(&first_child), x::next_sibling.fill(&next_sibling),
       x::previous_sibling.fill(&previous_sibling), x::last_child.fill(&last_child),
       x::child_count.fill(&child_count), x::add_child.fill(&add_child),
       x::remove_child.fill(&remove_child), x::parent.fill(&parent),
       x::next_named.fill(&next_named), x::clear.fill(&clear), x::find_child.fill(&find_child)});
  return true;
}();

}  // namespace
