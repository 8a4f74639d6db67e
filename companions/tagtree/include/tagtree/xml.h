#pragma once
/* The XML document type "uid.impl.xml.xml" of the tagtree library: the slot numbers of its self
 * table and their signatures. Every slot takes the document object first; nodes are opaque
 * handles, null meaning "none". Texts a slot returns are nexa heap blocks (mem_strdup) that the
 * caller frees with mem_free. No slot throws; a failed allocation reads as "none". */
#include <stdint.h>

#define TAGTREE_XML_UID "uid.impl.xml.xml"

enum tagtree_xml_slot {
  /* int32_t parse(doc, const char* text): 1 when the text is well-formed XML, else 0 and the
   * document is left empty. */
  TAGTREE_PARSE = 0,
  /* char* to_text(doc): the whole document, without indentation. */
  TAGTREE_TO_TEXT = 1,
  /* void* root(doc): the document element. */
  TAGTREE_ROOT = 2,
  /* void* create_root(doc, name, version, encoding, standalone): empties the document, writes a
   * declaration (version and encoding when not empty; standalone when not empty) and a new
   * document element. */
  TAGTREE_CREATE_ROOT = 3,
  /* int32_t get_int(doc, node, def): the decimal (or 0x hexadecimal) number that starts the
   * element's text; def when the element has no text or the text starts with no number. */
  TAGTREE_GET_INT = 4,
  /* int64_t get_int64(doc, node, def): as get_int, 64 bits wide. */
  TAGTREE_GET_INT64 = 5,
  /* double get_double(doc, node, def). */
  TAGTREE_GET_DOUBLE = 6,
  /* uint8_t get_bool(doc, node, def): 1 for a text starting with 1, t, T, y or Y. */
  TAGTREE_GET_BOOL = 7,
  /* char* get_text(doc, node): the element's character data; null when it has none. */
  TAGTREE_GET_TEXT = 8,
  /* char* get_name(doc, node): the element's name; null for a null node. */
  TAGTREE_GET_NAME = 9,
  /* char* get_attribute(doc, node, name): the attribute's value, null when absent. */
  TAGTREE_GET_ATTRIBUTE = 10,
  /* uint8_t set_attribute(doc, node, name, value): adds or replaces the attribute. */
  TAGTREE_SET_ATTRIBUTE = 11,
  /* uint8_t set_text(doc, node, text): the element's character data becomes text. */
  TAGTREE_SET_TEXT = 12,
  /* uint8_t set_double(doc, node, double). */
  TAGTREE_SET_DOUBLE = 13,
  /* void set_int(doc, node, int32_t). */
  TAGTREE_SET_INT = 14,
  /* uint8_t set_bool(doc, node, uint8_t): "true" or "false". */
  TAGTREE_SET_BOOL = 15,
  /* int32_t load_file(doc, path): as parse, from a file. */
  TAGTREE_LOAD_FILE = 16,
  /* int32_t save_file(doc, path): 1 when the document was written. */
  TAGTREE_SAVE_FILE = 17,
  /* void* first_child(doc, node): the first child element. */
  TAGTREE_FIRST_CHILD = 18,
  /* void* next_sibling(doc, node): the next element after node under the same parent. */
  TAGTREE_NEXT_SIBLING = 19,
  /* void* previous_sibling(doc, node). */
  TAGTREE_PREVIOUS_SIBLING = 20,
  /* void* last_child(doc, node). */
  TAGTREE_LAST_CHILD = 21,
  /* int32_t child_count(doc, node): the number of child elements. */
  TAGTREE_CHILD_COUNT = 22,
  /* void* add_child(doc, parent, name, text or null): appended after the existing children. */
  TAGTREE_ADD_CHILD = 23,
  /* uint8_t remove_child(doc, parent, node). */
  TAGTREE_REMOVE_CHILD = 24,
  /* void* parent(doc, node): null for the document element and for a null node. */
  TAGTREE_PARENT = 25,
  /* void* next_named(doc, node, name): the next sibling element of that name. */
  TAGTREE_NEXT_NAMED = 26,
  /* void clear(doc): the document becomes empty. */
  TAGTREE_CLEAR = 27,
  /* void* find_child(doc, node, name): the first child element of that name. */
  TAGTREE_FIND_CHILD = 28,
  TAGTREE_SLOT_COUNT = 29
};

#ifdef __cplusplus
#include <nexa/type_tables.h>

/* The same slots, each named with its signature for C++ callers and for the table itself. */
namespace tagtree::xml {
template <int K, class Signature>
using slot_t = nexa::slot_id_t<static_cast<std::size_t>(K), Signature>;
inline constexpr slot_t<TAGTREE_PARSE, int32_t(void*, const char*)> parse{};
inline constexpr slot_t<TAGTREE_TO_TEXT, char*(void*)> to_text{};
inline constexpr slot_t<TAGTREE_ROOT, void*(void*)> root{};
inline constexpr slot_t<TAGTREE_CREATE_ROOT,
                        void*(void*, const char*, const char*, const char*, const char*)>
    create_root{};
inline constexpr slot_t<TAGTREE_GET_INT, int32_t(void*, void*, int32_t)> get_int{};
inline constexpr slot_t<TAGTREE_GET_INT64, int64_t(void*, void*, int64_t)> get_int64{};
inline constexpr slot_t<TAGTREE_GET_DOUBLE, double(void*, void*, double)> get_double{};
inline constexpr slot_t<TAGTREE_GET_BOOL, uint8_t(void*, void*, uint8_t)> get_bool{};
inline constexpr slot_t<TAGTREE_GET_TEXT, char*(void*, void*)> get_text{};
inline constexpr slot_t<TAGTREE_GET_NAME, char*(void*, void*)> get_name{};
inline constexpr slot_t<TAGTREE_GET_ATTRIBUTE, char*(void*, void*, const char*)> get_attribute{};
inline constexpr slot_t<TAGTREE_SET_ATTRIBUTE, uint8_t(void*, void*, const char*, const char*)>
    set_attribute{};
inline constexpr slot_t<TAGTREE_SET_TEXT, uint8_t(void*, void*, const char*)> set_text{};
inline constexpr slot_t<TAGTREE_SET_DOUBLE, uint8_t(void*, void*, double)> set_double{};
inline constexpr slot_t<TAGTREE_SET_INT, void(void*, void*, int32_t)> set_int{};
inline constexpr slot_t<TAGTREE_SET_BOOL, uint8_t(void*, void*, uint8_t)> set_bool{};
inline constexpr slot_t<TAGTREE_LOAD_FILE, int32_t(void*, const char*)> load_file{};
inline constexpr slot_t<TAGTREE_SAVE_FILE, int32_t(void*, const char*)> save_file{};
inline constexpr slot_t<TAGTREE_FIRST_CHILD, void*(void*, void*)> first_child{};
inline constexpr slot_t<TAGTREE_NEXT_SIBLING, void*(void*, void*)> next_sibling{};
inline constexpr slot_t<TAGTREE_PREVIOUS_SIBLING, void*(void*, void*)> previous_sibling{};
inline constexpr slot_t<TAGTREE_LAST_CHILD, void*(void*, void*)> last_child{};
inline constexpr slot_t<TAGTREE_CHILD_COUNT, int32_t(void*, void*)> child_count{};
inline constexpr slot_t<TAGTREE_ADD_CHILD, void*(void*, void*, const char*, const char*)>
    add_child{};
inline constexpr slot_t<TAGTREE_REMOVE_CHILD, uint8_t(void*, void*, void*)> remove_child{};
inline constexpr slot_t<TAGTREE_PARENT, void*(void*, void*)> parent{};
inline constexpr slot_t<TAGTREE_NEXT_NAMED, void*(void*, void*, const char*)> next_named{};
inline constexpr slot_t<TAGTREE_CLEAR, void(void*)> clear{};
inline constexpr slot_t<TAGTREE_FIND_CHILD, void*(void*, void*, const char*)> find_child{};
}  // namespace tagtree::xml
#endif
