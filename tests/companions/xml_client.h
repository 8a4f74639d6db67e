#pragma once
// Typed calls on one document of "uid.impl.xml.xml" for the tests, loading tagtree on first use.
#include <cstdint>
#include <string>

#include <nexa/nexa.h>
#include <tagtree/xml.h>

namespace companiontest {

inline nexa::type_binding_t xml_type{TAGTREE_XML_UID};

inline vtbl_m* load_tagtree() {
  if (!xml_type.get()) _bio_load_lib_("tagtree.dll");
  return xml_type.get();
}

class xml_doc_t {
 public:
  using holder_t = nexa::object_holder_t<xml_type, TAGTREE_SLOT_COUNT>;

  xml_doc_t() : doc_(holder_t::create()) {}
  explicit operator bool() const { return static_cast<bool>(doc_); }

  template <class Slot, class... A>
  auto call(Slot slot, A... args) const {
    return doc_.call(slot, args...);
  }

  // A heap text from the document, freed here; "(null)" stands for a null result.
  static std::string take(char* text) {
    if (!text) return "(null)";
    std::string copy(text);
    mem_free(text);
    return copy;
  }

  std::int32_t parse(const char* text) const { return call(tagtree::xml::parse, text); }
  std::string to_text() const { return take(call(tagtree::xml::to_text)); }
  void* root() const { return call(tagtree::xml::root); }
  void* find(void* node, const char* name) const {
    return call(tagtree::xml::find_child, node, name);
  }
  std::string text(void* node) const { return take(call(tagtree::xml::get_text, node)); }
  std::int32_t get_int(void* node, std::int32_t def) const {
    return call(tagtree::xml::get_int, node, def);
  }
  void* add(void* parent, const char* name, const char* text) const {
    return call(tagtree::xml::add_child, parent, name, text);
  }

 private:
  holder_t doc_;
};

}  // namespace companiontest
