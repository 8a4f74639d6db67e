#pragma once
// One document of the outside XML type "uid.impl.xml.xml", through its self table.
#include <cstdint>
#include <optional>
#include <string>

#include <nexa/nexa.h>
#include <tagtree/xml.h>

#include "utility/runtime_types.h"

namespace utility {

class xml_document_t {
 public:
  using holder_t = nexa::object_holder_t<xml_type, TAGTREE_SLOT_COUNT>;

  // Throws std::runtime_error when the type is not registered or makes no document.
  xml_document_t();

  // False when the text is not well-formed XML (the document is then empty).
  bool parse(const std::string& text) const;
  std::string to_text() const;
  void* root() const;
  void* create_root(const char* name, const char* version, const char* encoding,
                    const char* standalone) const;
  std::int32_t get_int(void* node, std::int32_t def) const;
  // Empty when the element has no text.
  std::optional<std::string> get_text(void* node) const;
  void set_int(void* node, std::int32_t value) const;
  void* add_child(void* parent, const char* name, const char* text) const;
  void* parent(void* node) const;
  void* find_child(void* node, const char* name) const;
  // The element's name; empty for a null node.
  std::string name(void* node) const;

 private:
  holder_t doc_;
};

}  // namespace utility
