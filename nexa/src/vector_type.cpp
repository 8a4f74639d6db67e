// "uid.impl.nexa.vector": a growable array of fixed-size byte elements with an optional
// destroy callback per element.
#include <array>
#include <cstring>
#include <new>

#include "nexa/callback_holder.h"
#include "nexa/memory.h"
#include "nexa/type_tables.h"
#include "nexa/types/vector.h"

namespace {

using callback_holder_t = nexa::callback_t<void(void*)>;

// Elements live back to back in one mem_zalloc block, element_size_ bytes each, with count_ of
// capacity_ places in use.
class vector_object_t : public nexa::bio_base_t<vector_object_t> {
 public:
  virtual ~vector_object_t() {
    if (storage_) mem_free(storage_);
  }

  // A size of zero or less becomes 0, so every element then takes no bytes.
  void set_element_size(std::int32_t size) { element_size_ = size > 0 ? size : 0; }
  void set_destroy_callback(callback_m* callback) {
    destroy_ = callback_holder_t::retained(callback);
  }
  void reserve(std::int32_t n) {
    if (n > capacity_) regrow(n);
  }
  std::int32_t size() const { return count_; }

  void insert(std::int32_t index, const void* item) {
    if (index < 0 || index > count_) index = count_;
    // Growth goes from 0 to 1, 3, 6 and 10 places; regrow throws std::bad_alloc before anything
    // moves, so a failed insert leaves the vector unchanged.
    if (count_ >= capacity_) regrow((capacity_ * 3 + 3) / 2);
    // Moves the tail of the array one place up; inserting at count_ moves zero bytes.
    std::memmove(address(index + 1), address(index), bytes(count_ - index));
    // A null item inserts an element of zero bytes.
    copy_in(address(index), item);
    ++count_;
  }

  void* at(std::int32_t index) const {
    return index >= 0 && index < count_ ? address(index) : nullptr;
  }

  void pop_at(std::int32_t index, void* out) {
    if (index < 0 || index >= count_) {
      // A missing element still writes one element of zeros to out, so the caller never reads
      // stale bytes.
      if (out) std::memset(out, 0, bytes(1));
      return;
    }
    // The element is copied out before it is removed, and the destroy callback is not called,
    // since the caller now holds its bytes.
    if (out) std::memcpy(out, address(index), bytes(1));
    remove(index);
  }

  void erase_at(std::int32_t index) {
    if (index < 0 || index >= count_) return;
    // Called here, on the erasing thread, even when the callback carries a strand: the
    // element's address is only good until the place is reused, and a call posted to a strand
    // would receive its extra area alone, without the element.
    if (destroy_) destroy_(address(index));
    remove(index);
  }

  // Keeps the block and its capacity, and calls no destroy callback.
  void clear() { count_ = 0; }

 private:
  char* address(std::int32_t index) const {
    return static_cast<char*>(storage_) + bytes(index);
  }
  std::size_t bytes(std::int32_t elements) const {
    return static_cast<std::size_t>(elements) * static_cast<std::size_t>(element_size_);
  }
  void copy_in(void* to, const void* item) {
    if (item) {
      std::memcpy(to, item, bytes(1));
    } else {
      std::memset(to, 0, bytes(1));
    }
  }
  void remove(std::int32_t index) {
    std::memmove(address(index), address(index + 1), bytes(count_ - index - 1));
    --count_;
  }
  void regrow(std::int32_t capacity) {
    // At least one byte is allocated, so a zero-size request still yields a block; the new places
    // start as zeros.
    void* grown = mem_zalloc(std::max<std::size_t>(bytes(capacity), 1));
    if (!grown) throw std::bad_alloc();
    if (storage_) {
      // Only count_ elements are copied; the rest of the new block stays zero.
      std::memcpy(grown, storage_, bytes(count_));
      mem_free(storage_);
    }
    storage_ = grown;
    capacity_ = capacity;
  }

  void* storage_ = nullptr;
  std::int32_t element_size_ = 0;
  std::int32_t capacity_ = 0;
  std::int32_t count_ = 0;
  // Holds its own reference to the callback, taken in set_destroy_callback.
  callback_holder_t destroy_;
};

vector_object_t* as_vector(void* v) { return static_cast<vector_object_t*>(v); }

void set_element_size(void* v, std::int32_t size) { as_vector(v)->set_element_size(size); }
void set_destroy_callback(void* v, callback_m* callback) {
  as_vector(v)->set_destroy_callback(callback);
}
// Growth that the heap cannot satisfy leaves the vector as it was instead of throwing through
// the table.
void reserve(void* v, std::int32_t n) {
  try {
    as_vector(v)->reserve(n);
  } catch (const std::bad_alloc&) {
  }
}
std::int32_t size(void* v) { return as_vector(v)->size(); }
void insert(void* v, std::int32_t index, const void* item) {
  try {
    as_vector(v)->insert(index, item);
  } catch (const std::bad_alloc&) {
  }
}
void push_front(void* v, const void* item) { insert(v, 0, item); }
// Inserting at size() appends; an out-of-range index would append too.
void push_back(void* v, const void* item) { insert(v, as_vector(v)->size(), item); }
void* front(void* v) { return as_vector(v)->at(0); }
// On an empty vector size() - 1 is -1, which at answers with null.
void* back(void* v) { return as_vector(v)->at(as_vector(v)->size() - 1); }
void* at(void* v, std::int32_t index) { return as_vector(v)->at(index); }
void pop_front(void* v, void* out) { as_vector(v)->pop_at(0, out); }
// On an empty vector the index is -1, so out receives zeros and nothing is removed.
void pop_back(void* v, void* out) { as_vector(v)->pop_at(as_vector(v)->size() - 1, out); }
void pop_at(void* v, std::int32_t index, void* out) { as_vector(v)->pop_at(index, out); }
void erase_front(void* v) { as_vector(v)->erase_at(0); }
// On an empty vector the index is -1, so nothing is erased and no callback runs.
void erase_back(void* v) { as_vector(v)->erase_at(as_vector(v)->size() - 1); }
void erase_at(void* v, std::int32_t index) { as_vector(v)->erase_at(index); }
// Returns its argument unchanged and ignores the object.
std::intptr_t echo(void*, std::intptr_t value) { return value; }
// Retains and releases the callback once, leaving its count as it was, and always answers -1.
std::int32_t touch_callback(void*, std::intptr_t, callback_m* callback) {
  if (callback) {
    callback_retain(callback);
    callback_release(callback);
  }
  return -1;
}
void clear(void* v) { as_vector(v)->clear(); }

nexa::type_tables_t<nexa::vector_type::self_slots> tables;

const bool registered = [] {
  namespace slots = nexa::vector_type;
  nexa::register_type<vector_object_t>(
      tables, NEXA_VECTOR_UID,
      {slots::set_element_size.fill(&set_element_size),
       slots::set_destroy_callback.fill(&set_destroy_callback), slots::reserve.fill(&reserve),
       slots::size.fill(&size), slots::push_front.fill(&push_front),
       slots::push_back.fill(&push_back), slots::insert.fill(&insert), slots::front.fill(&front),
       slots::back.fill(&back), slots::at.fill(&at), slots::pop_front.fill(&pop_front),
       slots::pop_back.fill(&pop_back), slots::pop_at.fill(&pop_at),
       slots::erase_front.fill(&erase_front), slots::erase_back.fill(&erase_back),
       slots::erase_at.fill(&erase_at), slots::echo.fill(&echo),
       slots::touch_callback.fill(&touch_callback), slots::clear.fill(&clear)});
  return true;
}();

}  // namespace
