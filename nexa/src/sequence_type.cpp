// "uid.intf.nexa.container.sequence": an ordered list of object references, optionally of one
// type only, optionally owning its elements.
#include <array>
#include <vector>

#include "nexa/type_tables.h"
#include "nexa/types/sequence.h"

namespace {

// Holds bio_i pairs; when it owns its elements, it gives each one up through the element's object
// table when the elements are dropped.
class sequence_object_t : public nexa::bio_base_t<sequence_object_t> {
 public:
  // Drops every element and, when owning, releases them; the element type stays as it was.
  ~sequence_object_t() { reset(nullptr, 0); }

  vtbl_m* element_type() const { return element_type_; }

  void reset(vtbl_m* type, std::uint8_t owning) {
    // The elements are swapped out before any release, so a release that reaches back into this
    // sequence sees it already empty.
    std::vector<bio_i> dropped;
    dropped.swap(elements_);
    // The old owning flag decides for the dropped elements; the new one applies only to later
    // appends.
    if (owning_) {
      for (const bio_i& element : dropped) release_element(element);
    }
    // A null type keeps the current element type; a given one is stored as its chain head, so any
    // table of that type matches.
    if (type) element_type_ = type->head;
    owning_ = owning;
  }

  std::int32_t size() const { return static_cast<std::int32_t>(elements_.size()); }

  bio_i at(std::int32_t index) const {
    if (index < 0 || index >= size()) return bio_i{nullptr, nullptr};
    return elements_[static_cast<std::size_t>(index)];
  }

  // Never retains: an owning sequence takes over the reference the caller passes in.
  void append(vtbl_m* table, void* object) {
    if (!table) return;
    // With an element type set, a table of another chain is ignored silently and the object is not
    // taken over.
    if (element_type_ && table->head != element_type_) return;
    elements_.push_back(bio_i{table, object});
  }

 private:
  static void release_element(const bio_i& element) {
    if (!element.vtbl || !element.obj) return;
    if (vtbl_m* object_table = _bio_query_vtbl_(element.vtbl, NEXA_OBJECT_UID)) {
      // Calls slot 2 of the element's object table with the object; an element without an object
      // table is skipped.
      nexa::slot<nexa::count_slot_f>(object_table, 2)(element.obj);
    }
  }

  std::vector<bio_i> elements_;
  vtbl_m* element_type_ = nullptr;
  std::uint8_t owning_ = 0;
};

sequence_object_t* as_sequence(void* s) { return static_cast<sequence_object_t*>(s); }

vtbl_m* element_type(void* s) { return as_sequence(s)->element_type(); }
void reset(void* s, vtbl_m* type, std::uint8_t owning) { as_sequence(s)->reset(type, owning); }
std::int32_t size(void* s) { return as_sequence(s)->size(); }
bio_i_word_t at(void* s, std::int32_t index) { return nexa::to_word(as_sequence(s)->at(index)); }
void append(void* s, vtbl_m* table, void* object) {
  // An allocation failure leaves the sequence unchanged, and an owning sequence then has not taken
  // the reference.
  try {
    as_sequence(s)->append(table, object);
  } catch (const std::bad_alloc&) {
  }
}

nexa::type_tables_t<nexa::sequence_type::self_slots> tables;

const bool registered = [] {
  namespace slots = nexa::sequence_type;
  nexa::register_type<sequence_object_t>(
      tables, NEXA_SEQUENCE_UID,
      {slots::element_type.fill(&element_type), slots::reset.fill(&reset),
       slots::size.fill(&size), slots::at.fill(&at), slots::append.fill(&append)});
  return true;
}();

}  // namespace
