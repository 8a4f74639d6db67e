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

  template <class R, class... A>
  R call(int k, A... args) const {
    return doc_.call<R>(static_cast<std::size_t>(k), args...);
  }

  // A heap text from the document, freed here; "(null)" stands for a null result.
  static std::string take(char* text) {
    if (!text) return "(null)";
    std::string copy(text);
    mem_free(text);
    return copy;
  }

  std::int32_t parse(const char* text) const { return call<std::int32_t>(TAGTREE_PARSE, text); }
  std::string to_text() const { return take(call<char*>(TAGTREE_TO_TEXT)); }
  void* root() const { return call<void*>(TAGTREE_ROOT); }
  void* find(void* node, const char* name) const {
    return call<void*>(TAGTREE_FIND_CHILD, node, name);
  }
  std::string text(void* node) const { return take(call<char*>(TAGTREE_GET_TEXT, node)); }
  std::int32_t get_int(void* node, std::int32_t def) const {
    return call<std::int32_t>(TAGTREE_GET_INT, node, def);
  }
  void* add(void* parent, const char* name, const char* text) const {
    return call<void*>(TAGTREE_ADD_CHILD, parent, name, text);
  }

 private:
  holder_t doc_;
};

}  // namespace companiontest
