/*
 * Wraps one document of the outside XML type, forwarding each method to a slot of the document
 * through the holder's call. Nodes pass back and forth as plain pointers owned by the document.
 * Texts the type returns as heap blocks go through take, which copies them into a std::string and
 * frees the block.
 */
#include "utility/network/xml_document.h"

#include <stdexcept>

namespace utility {

namespace {

// A text block of the document type, copied and given back with mem_free.
std::optional<std::string> take(char* text) {
  // A null block means no text, and nothing is freed.
  if (!text) return std::nullopt;
  // The copy is taken before mem_free because the block is gone afterwards.
  std::string copy(text);
  mem_free(text);
  return copy;
}

}  // namespace

xml_document_t::xml_document_t() : doc_(holder_t::create()) {
  // Since construction fails without a document, every other method can use doc_ without testing
  // it.
  if (!doc_) throw std::runtime_error("the XML document type \"" TAGTREE_XML_UID "\" is missing");
}

bool xml_document_t::parse(const std::string& text) const {
  // Only a result of exactly 1 counts as a successful parse.
  return doc_.call(tagtree::xml::parse, text.c_str()) == 1;
}

std::string xml_document_t::name(void* node) const {
  return take(doc_.call(tagtree::xml::get_name, node)).value_or(std::string());
}

std::string xml_document_t::to_text() const {
  auto text = take(doc_.call(tagtree::xml::to_text));
  // Unlike name and get_text, which map a null block to empty, a failed write-out throws.
  if (!text) throw std::runtime_error("the XML document could not be written out");
  return *text;
}

void* xml_document_t::root() const { return doc_.call(tagtree::xml::root); }

void* xml_document_t::create_root(const char* name, const char* version, const char* encoding,
                                  const char* standalone) const {
  return doc_.call(tagtree::xml::create_root, name, version, encoding, standalone);
}

std::int32_t xml_document_t::get_int(void* node, std::int32_t def) const {
  return doc_.call(tagtree::xml::get_int, node, def);
}

std::optional<std::string> xml_document_t::get_text(void* node) const {
  return take(doc_.call(tagtree::xml::get_text, node));
}

void xml_document_t::set_int(void* node, std::int32_t value) const {
  doc_.call(tagtree::xml::set_int, node, value);
}

void* xml_document_t::add_child(void* parent_node, const char* name, const char* text) const {
  return doc_.call(tagtree::xml::add_child, parent_node, name, text);
}

void* xml_document_t::parent(void* node) const { return doc_.call(tagtree::xml::parent, node); }

void* xml_document_t::find_child(void* node, const char* name) const {
  return doc_.call(tagtree::xml::find_child, node, name);
}

}  // namespace utility
