#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <nexa/object_holder.h>

#include "tests/nexa/service_test_support.h"
#include "tests/nexa/test_types.h"

namespace {

nexa::type_binding_t vector_type{"uid.impl.nexa.vector"};
nexa::type_binding_t sequence_type{"uid.intf.nexa.container.sequence"};
using vector_holder_t = nexa::object_holder_t<vector_type, 19>;
using sequence_holder_t = nexa::object_holder_t<sequence_type, 5>;

class int_vector_t {
 public:
  int_vector_t() : v_(vector_holder_t::create()) { v_.call<void>(0, std::int32_t{4}); }
  const vector_holder_t& holder() const { return v_; }
  std::int32_t size() const { return v_.call<std::int32_t>(3); }
  void push_back(std::int32_t value) { v_.call<void>(5, static_cast<const void*>(&value)); }
  void push_front(std::int32_t value) { v_.call<void>(4, static_cast<const void*>(&value)); }
  void insert(std::int32_t index, std::int32_t value) {
    v_.call<void>(6, index, static_cast<const void*>(&value));
  }
  std::int32_t* front() const { return static_cast<std::int32_t*>(v_.call<void*>(7)); }
  std::int32_t* back() const { return static_cast<std::int32_t*>(v_.call<void*>(8)); }
  std::int32_t* at(std::int32_t index) const {
    return static_cast<std::int32_t*>(v_.call<void*>(9, index));
  }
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
  EXPECT_EQ(v.at(3), nullptr);
  EXPECT_EQ(v.size(), 3);
  v.push_front(0);
  v.insert(2, 7);
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{0, 1, 7, 2, 3}));
}

TEST(NexaVector, ReserveAndClearKeepTheStorage) {
  int_vector_t v;
  v.holder().call<void>(2, std::int32_t{8});
  v.push_back(1);
  std::int32_t* storage = v.at(0);
  for (std::int32_t i = 2; i <= 8; ++i) v.push_back(i);
  EXPECT_EQ(v.at(0), storage);
  v.holder().call<void>(2, std::int32_t{2});  // never shrinks
  v.holder().call<void>(18);                  // clear
  EXPECT_EQ(v.size(), 0);
  v.push_back(9);
  EXPECT_EQ(v.at(0), storage);
  EXPECT_EQ(*v.front(), 9);
}

TEST(NexaVector, PopsCopyOutAndMissingIndexZeroFills) {
  int_vector_t v;
  for (std::int32_t i = 1; i <= 3; ++i) v.push_back(i);
  std::int32_t out = -1;
  v.holder().call<void>(10, static_cast<void*>(&out));  // pop_front
  EXPECT_EQ(out, 1);
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{2, 3}));
  v.push_back(4);
  out = -1;
  v.holder().call<void>(12, std::int32_t{5}, static_cast<void*>(&out));  // pop_at past the end
  EXPECT_EQ(out, 0);
  EXPECT_EQ(v.size(), 3);
  v.holder().call<void>(12, std::int32_t{1}, static_cast<void*>(&out));
  EXPECT_EQ(out, 3);
  v.holder().call<void>(11, static_cast<void*>(&out));  // pop_back
  EXPECT_EQ(out, 4);
  v.holder().call<void>(11, static_cast<void*>(nullptr));
  EXPECT_EQ(v.size(), 0);
  out = -1;
  v.holder().call<void>(10, static_cast<void*>(&out));  // empty: zero-filled
  EXPECT_EQ(out, 0);
}

TEST(NexaVector, EraseCallsTheDestroyCallbackWithTheElement) {
  int_vector_t v;
  std::vector<std::int32_t> destroyed;
  auto destroy = nexa::callback_t<void(void*)>::bind(
      [&destroyed](void* element) { destroyed.push_back(*static_cast<std::int32_t*>(element)); });
  v.holder().call<void>(1, destroy.get());
  EXPECT_EQ(nexatest::count_of(destroy.get()), 2);
  for (std::int32_t i = 1; i <= 4; ++i) v.push_back(i);
  v.holder().call<void>(15, std::int32_t{1});   // erase_at 1
  v.holder().call<void>(15, std::int32_t{9});   // nothing there: no call
  v.holder().call<void>(13);                    // erase_front
  v.holder().call<void>(14);                    // erase_back
  EXPECT_EQ(destroyed, (std::vector<std::int32_t>{2, 1, 4}));
  EXPECT_EQ(v.items(), (std::vector<std::int32_t>{3}));
  v.holder().call<void>(1, static_cast<callback_m*>(nullptr));
  EXPECT_EQ(nexatest::count_of(destroy.get()), 1);
  v.holder().call<void>(13);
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
  bio_i strand = _bio_create_by_uid_("uid.impl.nexa.strand");
  ASSERT_NE(strand.obj, nullptr);
  callback_set_strand(destroy.get(), strand.obj);
  v.holder().call<void>(1, destroy.get());
  v.push_back(42);
  v.push_back(43);
  v.holder().call<void>(13);  // erase_front
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(*v.front(), 43);
  callback_set_strand(destroy.get(), nullptr);
  nexa::slot<nexa::count_slot_f>(nexa::object_table_after(strand.vtbl, 3), 2)(strand.obj);
}

TEST(NexaVector, SlotsSixteenAndSeventeen) {
  int_vector_t v;
  EXPECT_EQ(v.holder().call<std::intptr_t>(16, std::intptr_t{1234}), 1234);
  nexatest::call_record_t record;
  callback_m* callback = nexatest::counting_callback(record);
  EXPECT_EQ(v.holder().call<std::int32_t>(17, std::intptr_t{5}, callback), -1);
  EXPECT_EQ(record.calls.load(), 0);
  EXPECT_EQ(callback_release(callback), 0);
}

TEST(NexaVector, DestroyReleasesTheCallbackWithoutCallingIt) {
  std::int32_t calls = 0;
  auto destroy = nexa::callback_t<void(void*)>::bind([&calls](void*) { ++calls; });
  {
    int_vector_t v;
    v.holder().call<void>(1, destroy.get());
    v.push_back(1);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(nexatest::count_of(destroy.get()), 1);
}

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
  EXPECT_EQ(s.call<vtbl_m*>(0), nullptr);
  // A type set through any of its tables is stored as its head.
  s.call<void>(1, &type_a.object.table, std::uint8_t{0});
  EXPECT_EQ(s.call<vtbl_m*>(0), a());
  int first = 0;
  int second = 0;
  s.call<void>(4, a(), static_cast<void*>(&first));
  s.call<void>(4, b(), static_cast<void*>(&second));  // another type: ignored
  s.call<void>(4, &type_a.object.table, static_cast<void*>(&second));
  EXPECT_EQ(s.call<std::int32_t>(2), 2);
  const bio_i got = s.call<bio_i>(3, std::int32_t{1});
  EXPECT_EQ(got.vtbl, &type_a.object.table);
  EXPECT_EQ(got.obj, &second);
  // Out of range gives the null pair rather than an exception through the table.
  for (std::int32_t index : {2, -1, 100}) {
    const bio_i none = s.call<bio_i>(3, index);
    EXPECT_EQ(none.vtbl, nullptr);
    EXPECT_EQ(none.obj, nullptr);
  }
  // A reset without a table keeps the element type.
  s.call<void>(1, static_cast<vtbl_m*>(nullptr), std::uint8_t{0});
  EXPECT_EQ(s.call<std::int32_t>(2), 0);
  EXPECT_EQ(s.call<vtbl_m*>(0), a());
}

TEST_F(NexaSequence, OwningResetAndDestructionReleaseElements) {
  const int destroyed_before = nexatest::destroyed_counters;
  auto s = sequence_holder_t::create();
  s.call<void>(1, static_cast<vtbl_m*>(nullptr), std::uint8_t{1});
  s.call<void>(4, a(), static_cast<void*>(nexatest::counter_t::create()));
  s.call<void>(4, b(), static_cast<void*>(nexatest::counter_t::create()));
  s.call<void>(1, static_cast<vtbl_m*>(nullptr), std::uint8_t{1});
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 2);
  EXPECT_EQ(s.call<std::int32_t>(2), 0);

  s.call<void>(4, a(), static_cast<void*>(nexatest::counter_t::create()));
  s.reset();  // the last release of an owning sequence releases its elements
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 3);

  // Not owning: elements are left alone.
  auto plain = sequence_holder_t::create();
  nexatest::counter_t* kept = nexatest::counter_t::create();
  plain.call<void>(4, a(), static_cast<void*>(kept));
  plain.reset();
  EXPECT_EQ(nexatest::destroyed_counters, destroyed_before + 3);
  EXPECT_EQ(kept->release(), 0);
}

}  // namespace
