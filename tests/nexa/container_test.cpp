/*
 * Tests the vector and sequence containers through their holders. int_vector_t wraps a
 * vector_holder_t with 4-byte elements: values are copied in by address and read back as pointers
 * into the storage, which lets tests compare storage identity. The vector tests cover capacity
 * growth, reserve and clear keeping storage, pops that copy out or zero-fill, and a destroy
 * callback that runs on erase but not when the vector is destroyed. NexaSequence registers two
 * counter types once per suite and checks that a sequence accepts only its element type, releases
 * owned elements, and returns object references through its one-value signature.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <thread>
#include <vector>

#include <nexa/types/sequence.h>
#include <nexa/types/vector.h>

#include "tests/nexa/service_test_support.h"
#include "tests/nexa/test_types.h"

namespace {

using nexa::sequence_holder_t;
using nexa::vector_holder_t;

class int_vector_t {
 public:
  // The element size is set before any push; push and insert copy 4 bytes from the address they
  // are given.
  int_vector_t() : v_(vector_holder_t::create()) { v_.set_element_size(4); }
  const vector_holder_t& holder() const { return v_; }
  std::int32_t size() const { return v_.size(); }
  void push_back(std::int32_t value) { v_.push_back(&value); }
  void push_front(std::int32_t value) { v_.push_front(&value); }
  void insert(std::int32_t index, std::int32_t value) { v_.insert(index, &value); }
  std::int32_t* front() const { return static_cast<std::int32_t*>(v_.front()); }
  std::int32_t* back() const { return static_cast<std::int32_t*>(v_.back()); }
  // Returns null for an index past the end, so tests can check bounds and whether storage moved.
  std::int32_t* at(std::int32_t index) const { return static_cast<std::int32_t*>(v_.at(index)); }
  std::vector<std::int32_t> items() const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < size(); ++i) out.push_back(*at(i));
    return out;
  }

 private:
  vector_holder_t v_;
};

TEST(NexaVector, PushAccessAndGrowthZeroOneThree) {
  int_vector_t v;
  EXPECT_EQ(v.front(), nullptr);
  EXPECT_EQ(v.back(), nullptr);
  v.push_back(1);
  std::int32_t* storage_of_one = v.at(0);
  v.push_back(2);  // capacity 1 -> 3: new storage
  std::int32_t* storage_of_three = v.at(0);
  EXPECT_NE(storage_of_three, storage_of_one);
  v.push_back(3);  // fits in 3
  EXPECT_EQ(v.at(0), storage_of_three);
  EXPECT_EQ(*v.front(), 1);
  EXPECT_EQ(*v.back(), 3);
  EXPECT_EQ(*v.at(1), 2);
  // Index 3 of a 3-element vector is past the end.
  EXPECT_EQ(v.at(3), nullptr);
  EXPECT_EQ(v.size(), 3);
  v.push_front(0);
  // {1,2,3} becomes {0,1,2,3} after push_front; inserting 7 at index 2 then gives {0,1,7,2,3}.
  v.insert(2, 7);
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{0, 1, 7, 2, 3}));
}

TEST(NexaVector, ReserveAndClearKeepTheStorage) {
  int_vector_t v;
  // With capacity 8 reserved, none of the eight pushes moves storage; clear keeps that capacity,
  // so the next push reuses it.
  v.holder().reserve(8);
  v.push_back(1);
  std::int32_t* storage = v.at(0);
  for (std::int32_t i = 2; i <= 8; ++i) v.push_back(i);
  EXPECT_EQ(v.at(0), storage);
  v.holder().reserve(2);  // never shrinks
  v.holder().clear();
  EXPECT_EQ(v.size(), 0);
  v.push_back(9);
  EXPECT_EQ(v.at(0), storage);
  EXPECT_EQ(*v.front(), 9);
}

TEST(NexaVector, PopsCopyOutAndMissingIndexZeroFills) {
  int_vector_t v;
  for (std::int32_t i = 1; i <= 3; ++i) v.push_back(i);
  std::int32_t out = -1;
  v.holder().pop_front(&out);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{2, 3}));
  v.push_back(4);
  out = -1;
  v.holder().pop_at(5, &out);  // past the end
  EXPECT_EQ(out, 0);
  EXPECT_EQ(v.size(), 3);
  // After the pop_front and push_back(4) the vector is {2,3,4}; index 1 yields 3, the pop_back
  // yields 4, and popping into nullptr discards the last 2.
  v.holder().pop_at(1, &out);
  EXPECT_EQ(out, 3);
  v.holder().pop_back(&out);
  EXPECT_EQ(out, 4);
  v.holder().pop_back(nullptr);
  EXPECT_EQ(v.size(), 0);
  out = -1;
  v.holder().pop_front(&out);  // empty: zero-filled
  EXPECT_EQ(out, 0);
}

TEST(NexaVector, EraseCallsTheDestroyCallbackWithTheElement) {
  int_vector_t v;
  std::vector<std::int32_t> destroyed;
  auto destroy = nexa::callback_t<void(void*)>::bind(
      [&destroyed](void* element) { destroyed.push_back(*static_cast<std::int32_t*>(element)); });
  v.holder().set_destroy_callback(destroy.get());
  // Setting the destroy callback retains it: count 2, the holder's plus the vector's, falling back
  // to 1 when it is set to null.
  EXPECT_EQ(nexatest::count_of(destroy.get()), 2);
  for (std::int32_t i = 1; i <= 4; ++i) v.push_back(i);
  v.holder().erase_at(1);
  v.holder().erase_at(9);  // nothing there: no call
  v.holder().erase_front();
  v.holder().erase_back();
  // Starting from {1,2,3,4}: erase_at(1) destroys 2, erase_front destroys 1, erase_back destroys
  // 4, leaving {3}.
  EXPECT_EQ(destroyed, (std::vector<std::int32_t>{2, 1, 4}));
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{3}));
  v.holder().set_destroy_callback(nullptr);
  EXPECT_EQ(nexatest::count_of(destroy.get()), 1);
  v.holder().erase_front();
  EXPECT_EQ(destroyed.size(), 3u);
}

TEST(NexaVector, DestroyCallbackWithAStrandGetsTheElementOnTheErasingThread) {
  int_vector_t v;
  std::int32_t seen = 0;
  std::thread::id thread;
  auto destroy = nexa::callback_t<void(void*)>::bind([&seen, &thread](void* element) {
    seen = *static_cast<std::int32_t*>(element);
    thread = std::this_thread::get_id();
  });
  // Although the destroy callback is given a strand, the checks straight after erase_front show it
  // ran at once on this thread.
  bio_i strand = _bio_create_by_uid_("uid.impl.nexa.strand");
  ASSERT_NE(strand.obj, nullptr);
  callback_set_strand(destroy.get(), strand.obj);
  v.holder().set_destroy_callback(destroy.get());
  v.push_back(42);
  v.push_back(43);
  v.holder().erase_front();
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(*v.front(), 43);
  // Drops the callback's strand reference before releasing the one from creation.
  callback_set_strand(destroy.get(), nullptr);
  nexa::strand_holder_t::release_object(strand.obj);
}

TEST(NexaVector, SlotsSixteenAndSeventeen) {
  int_vector_t v;
  // echo returns its argument; touch_callback answers -1, never calls the callback, and keeps no
  // reference, since the release then returns 0.
  EXPECT_EQ(v.holder().call(nexa::vector_type::echo, 1234), 1234);
  nexatest::call_record_t record;
  callback_m* callback = nexatest::counting_callback(record);
  EXPECT_EQ(v.holder().call(nexa::vector_type::touch_callback, 5, callback), -1);
  EXPECT_EQ(record.calls.load(), 0);
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaVector, DestroyReleasesTheCallbackWithoutCallingIt) {
  std::int32_t calls = 0;
  auto destroy = nexa::callback_t<void(void*)>::bind([&calls](void*) { ++calls; });
  {
    int_vector_t v;
    v.holder().set_destroy_callback(destroy.get());
    v.push_back(1);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(nexatest::count_of(destroy.get()), 1);
}

// Global tables for two test types, registered under their uids once in SetUpTestSuite.
nexatest::counter_tables_t type_a;
nexatest::counter_tables_t type_b;

class NexaSequence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nexatest::register_counter(type_a, "uid.impl.nexatest.sequence_a");
    nexatest::register_counter(type_b, "uid.impl.nexatest.sequence_b");
  }
  static vtbl_m* a() { return &type_a.self.table; }
  static vtbl_m* b() { return &type_b.self.table; }
};

TEST_F(NexaSequence, ElementTypeFiltersAppends) {
  auto s = sequence_holder_t::create();
  ASSERT_TRUE(s);
  EXPECT_EQ(s.element_type(), nullptr);
  // A type set through any of its tables is stored as its head.
  s.reset_elements(&type_a.object.table, false);
  EXPECT_EQ(s.element_type(), a());
  int first = 0;
  int second = 0;
  s.append(a(), &first);
  s.append(b(), &second);  // another type: ignored
  s.append(&type_a.object.table, &second);
  EXPECT_EQ(s.size(), 2);
  const bio_i got = s.at(1);
  // The element keeps the table it was appended with, not the type's head.
  EXPECT_EQ(got.vtbl, &type_a.object.table);
  EXPECT_EQ(got.obj, &second);
  // Out of range gives the null pair rather than an exception through the table.
  for (std::int32_t index : {2, -1, 100}) {
    const bio_i none = s.at(index);
    EXPECT_EQ(none.vtbl, nullptr);
    EXPECT_EQ(none.obj, nullptr);
  }
  // A reset without a table keeps the element type.
  s.reset_elements(nullptr, false);
  EXPECT_EQ(s.size(), 0);
  EXPECT_EQ(s.element_type(), a());
}

TEST_F(NexaSequence, OwningResetAndDestructionReleaseElements) {
  const int destroyed_before = nexatest::destroyed_counters;
  auto s = sequence_holder_t::create();
  // true makes the sequence own its elements, so later resets and its last release release them.
  s.reset_elements(nullptr, true);
  s.append(a(), nexatest::counter_t::create());
  s.append(b(), nexatest::counter_t::create());
  s.reset_elements(nullptr, true);
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 2);
  EXPECT_EQ(s.size(), 0);

  s.append(a(), nexatest::counter_t::create());
  s.reset();  // the last release of an owning sequence releases its elements
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 3);

  // Not owning: elements are left alone.
  auto plain = sequence_holder_t::create();
  // plain does not own kept, so the test releases it; 0 confirms no other reference remained.
  nexatest::counter_t* kept = nexatest::counter_t::create();
  plain.append(a(), kept);
  plain.reset();
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 3);
  EXPECT_EQ(kept->release(), 0);
}

// On 32-bit Windows an object reference comes back as one 64-bit value (table low, object
// high), the form callers built for that platform read; elsewhere as the pair.
TEST_F(NexaSequence, AtAndCreateByUidReadThroughTheirOneValueSignature) {
  auto s = sequence_holder_t::create();
  int element = 0;
  s.append(a(), &element);
  const auto at_slot =
      nexa::slot<bio_i_word_t (*)(void*, std::int32_t)>(nexa::sequence_type::binding.get(), 3);
  const bio_i_word_t word = at_slot(s.get(), 0);
  // Through the generic function pointer type, as a caller that looked the export up by name.
  const auto create = reinterpret_cast<bio_i_word_t (*)(const char*)>(
      reinterpret_cast<void (*)()>(&_bio_create_by_uid_));
  const bio_i_word_t made = create("uid.impl.nexatest.sequence_b");
#if defined(_WIN32) && !defined(_WIN64)
  static_assert(std::is_same_v<bio_i_word_t, std::uint64_t>);
  EXPECT_EQ(static_cast<std::uint32_t>(word), reinterpret_cast<std::uintptr_t>(a()));
  EXPECT_EQ(static_cast<std::uint32_t>(word >> 32), reinterpret_cast<std::uintptr_t>(&element));
  EXPECT_EQ(static_cast<std::uint32_t>(made), reinterpret_cast<std::uintptr_t>(b()));
  auto* object = reinterpret_cast<nexatest::counter_t*>(static_cast<std::uintptr_t>(made >> 32));
#else
  EXPECT_EQ(word.vtbl, a());
  EXPECT_EQ(word.obj, &element);
  EXPECT_EQ(made.vtbl, b());
  auto* object = static_cast<nexatest::counter_t*>(made.obj);
#endif
  ASSERT_NE(object, nullptr);
  // The object made by uid had only the reference handed to this caller, so this release returns
  // 0.
  EXPECT_EQ(object->release(), 0);
}

}  // namespace
