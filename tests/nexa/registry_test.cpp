/*
 * Exercises the type registry through its C entry points: uid comparison and hashing, registration
 * of counter tables, lookups by uid, pending bindings that registration fills, walks along a
 * type's table chain, and object creation by uid. Tests use distinct uids because a uid keeps its
 * first registration. Tables are static where a later lookup or binding still points into them.
 * The race test registers 64 types on the main thread while one thread waits on a binding and
 * another keeps looking the types up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nexa/bio.h>
#include <nexa/type_binding.h>
#include <nexa/type_tables.h>

#include "tests/nexa/test_types.h"

namespace {

using nexatest::counter_tables_t;

// The four-character prefix before the first dot is skipped, so uids that differ only there
// compare equal.
TEST(NexaUid, ComparisonSkipsThePrefix) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"uid.impl.nexa.timer", "xyz.impl.nexa.timer", 0},
      {"uid.impl.nexa.time", "uid.impl.nexa.timer", -1},
      {"uid.impl.nexa.timer", "uid.impl.nexa.time", 1},
      {"uid.b", "uid.a", 1},
      {"uid.\x80", "uid.a", -1},  // characters compare as signed bytes
      {"ab", "uid.", 0},          // damaged texts shorter than the prefix are not overrun
  };
  for (const auto& c : cases) {
    const int32_t result = _bio_comp_uid_(c.a, c.b);
    // Only the sign of the result is checked, folded to -1, 0 or 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The result is the difference of the first differing bytes: "time" ends where "timer" has 'r',
  // so 0 - 'r'.
  EXPECT_EQ(_bio_comp_uid_("uid.impl.nexa.time", "uid.impl.nexa.timer"), -'r');
  const char* text = "uid.impl.x.y";
  // Hashing a uid gives back the same pointer, not a computed number.
  EXPECT_EQ(_bio_hash_uid_(text), text);
}

// register_counter puts the type's own table first and the base object table after it, with both
// heads pointing at the first table.
TEST(NexaRegistry, AppendBuildsTheChain) {
  counter_tables_t tables{};
  nexatest::register_counter(tables, "uid.impl.test.chain");
  vtbl_m* self = &tables.self.table;
  vtbl_m* object = &tables.object.table;
  EXPECT_EQ(self->head, self);
  EXPECT_EQ(self->next, object);
  EXPECT_EQ(object->head, self);
  EXPECT_EQ(object->next, nullptr);
  EXPECT_EQ(nexa::object_table_after(self, 2), object);
}

TEST(NexaRegistry, FirstRegistrationWins) {
  static counter_tables_t first{}, second{};
  EXPECT_EQ(_bio_query_type_("uid.impl.test.twice"), nullptr);
  nexatest::register_counter(first, "uid.impl.test.twice");
  nexatest::register_counter(second, "uid.impl.test.twice");
  EXPECT_EQ(_bio_query_type_("uid.impl.test.twice"), &first.self.table);
  // The prefix is not part of the key.
  EXPECT_EQ(_bio_query_type_("abc.impl.test.twice"), &first.self.table);
  // A shorter text is not treated as a prefix match: the whole key must be equal.
  EXPECT_EQ(_bio_query_type_("uid.impl.test.twic"), nullptr);
}

// A lookup of an unregistered uid clears the caller's variable and remembers it, and registration
// later writes the table into every remembered variable.
TEST(NexaRegistry, PendingBindingsServeEveryVariable) {
  static counter_tables_t tables{};
  // A non-null sentinel, so the test can tell whether the call wrote to the variable.
  vtbl_m* marker = reinterpret_cast<vtbl_m*>(&tables);
  vtbl_m* a = marker;
  vtbl_m* b = marker;
  EXPECT_EQ(_bio_query_type_ex_("uid.impl.test.later", &a), nullptr);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(_bio_query_type_ex_("uid.impl.test.later", &b), nullptr);
  // Binding the same variable a second time still leaves it set after registration.
  EXPECT_EQ(_bio_query_type_ex_("uid.impl.test.later", &b), nullptr);  // bound twice
  nexatest::register_counter(tables, "uid.impl.test.later");
  EXPECT_EQ(a, &tables.self.table);
  EXPECT_EQ(b, &tables.self.table);

  // Once registered, the variable is left alone and the table comes back at once.
  vtbl_m* c = marker;
  EXPECT_EQ(_bio_query_type_ex_("uid.impl.test.later", &c), &tables.self.table);
  EXPECT_EQ(c, marker);
}

// The lookup starts from the chain's head, so any table of the chain finds any other, including
// itself.
TEST(NexaRegistry, QueryVtblWalksFromTheHead) {
  static counter_tables_t tables{};
  nexatest::register_counter(tables, "uid.impl.test.walk");
  vtbl_m* self = &tables.self.table;
  vtbl_m* object = &tables.object.table;
  EXPECT_EQ(_bio_query_vtbl_(object, "uid.impl.test.walk"), self);
  EXPECT_EQ(_bio_query_vtbl_(self, NEXA_OBJECT_UID), object);
  EXPECT_EQ(_bio_query_vtbl_(object, NEXA_OBJECT_UID), object);
  EXPECT_EQ(_bio_query_vtbl_(self, "uid.intf.test.absent"), nullptr);
  EXPECT_EQ(_bio_query_vtbl_(nullptr, NEXA_OBJECT_UID), nullptr);
}

// An unknown uid gives an empty interface with both fields null.
TEST(NexaRegistry, CreateByUid) {
  static counter_tables_t tables{};
  nexatest::register_counter(tables, "uid.impl.test.create");

  const bio_i none = _bio_create_by_uid_("uid.impl.test.unknown");
  EXPECT_EQ(none.vtbl, nullptr);
  EXPECT_EQ(none.obj, nullptr);

  const bio_i made = _bio_create_by_uid_("uid.impl.test.create");
  ASSERT_EQ(made.vtbl, &tables.self.table);
  ASSERT_NE(made.obj, nullptr);
  // Slot 0 is add and slot 1 is value; adding 7 to a fresh counter at 0 gives 7, and value then
  // reads 7.
  EXPECT_EQ(nexa::slot<int32_t (*)(void*, int32_t)>(made.vtbl, 0)(made.obj, 7), 7);
  EXPECT_EQ(nexa::slot<int32_t (*)(void*)>(made.vtbl, 1)(made.obj), 7);

  // The base object table follows the two self slots; its slots 1 and 2 retain and release, and
  // each returns the new count.
  vtbl_m* object = nexa::object_table_after(made.vtbl, 2);
  const auto retain = nexa::slot<nexa::count_slot_f>(object, 1);
  const auto release = nexa::slot<nexa::count_slot_f>(object, 2);
  const int destroyed = nexatest::destroyed_counters;
  EXPECT_EQ(retain(made.obj), 2);  // created with count 1
  EXPECT_EQ(release(made.obj), 1);
  EXPECT_EQ(nexatest::destroyed_counters, destroyed);
  // The release that reaches 0 runs the destructor, which bumps destroyed_counters by one.
  EXPECT_EQ(release(made.obj), 0);
  EXPECT_EQ(nexatest::destroyed_counters, destroyed + 1);
}

// A chain holding only the type's own table has no base table to build an object from, so creation
// returns the table with a null object.
TEST(NexaRegistry, CreateWithoutBaseTableGivesNoObject) {
  static nexa::vtbl_slots_t<1> lone{};
  lone.table = vtbl_m{_bio_hash_uid_("uid.impl.test.lone"), nullptr, nullptr};
  _bio_append_vtbl_(&lone.table, &lone.table);
  _bio_register_type_(&lone.table);
  const bio_i made = _bio_create_by_uid_("uid.impl.test.lone");
  EXPECT_EQ(made.vtbl, &lone.table);
  EXPECT_EQ(made.obj, nullptr);
}

// Null inputs are accepted without effect: nothing registers, lookups give null, and a binding
// without a variable gives null.
TEST(NexaRegistry, DamagedInputIsIgnored) {
  _bio_register_type_(nullptr);
  EXPECT_EQ(_bio_query_type_(nullptr), nullptr);
  EXPECT_EQ(_bio_query_type_ex_("uid.impl.test.novariable", nullptr), nullptr);
}

// A type that registers on one thread while others look it up and wait for it: every waiter
// gets the table, every lookup sees either nothing or the whole registration.
TEST(NexaRegistry, BindingsAndLookupsRaceWithRegistrations) {
  constexpr int kTypes = 64;
  static std::vector<counter_tables_t> tables(kTypes);
  static std::vector<std::string> uids;
  uids.reserve(kTypes);
  for (int i = 0; i < kTypes; ++i) uids.push_back("uid.impl.race.type" + std::to_string(i));

  // Bound to the last uid registered, so the waiter is served only after the whole loop has run.
  static nexa::type_binding_t last_type{"uid.impl.race.type63"};
  std::atomic<bool> start{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!start) std::this_thread::yield();
    // A null result here means the wait gave up, which counts as a failure.
    vtbl_m* table = last_type.wait(20000);
    if (table != &tables[kTypes - 1].self.table) ++bad;
    else if (nexa::object_table_after(table, 2)->head != table) ++bad;
  });
  threads.emplace_back([&] {
    while (!start) std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
      for (int i = 0; i < kTypes; ++i) {
        vtbl_m* found = _bio_query_type_(uids[static_cast<std::size_t>(i)].c_str());
        // A miss is allowed while registration runs, but any table found must be the one
        // registered under that uid.
        if (found && found != &tables[static_cast<std::size_t>(i)].self.table) ++bad;
      }
    }
  });
  // Released before registering, so the lookups and the wait overlap the registrations.
  start = true;
  for (int i = 0; i < kTypes; ++i) {
    nexatest::register_counter(tables[static_cast<std::size_t>(i)],
                               uids[static_cast<std::size_t>(i)].c_str());
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(bad, 0);
  for (int i = 0; i < kTypes; ++i) {
    EXPECT_EQ(_bio_query_type_(uids[static_cast<std::size_t>(i)].c_str()),
              &tables[static_cast<std::size_t>(i)].self.table);
  }
}

// get reads the binding without blocking; wait gives up after its limit and returns null, and once
// the type is registered wait(0) returns the table at once.
TEST(NexaTypeBinding, FillsWhenTheTypeRegistersAndWaitCanGiveUp) {
  static nexa::type_binding_t binding{"uid.impl.test.bound_later"};
  static nexa::type_binding_t never{"uid.impl.test.never"};
  EXPECT_EQ(binding.get(), nullptr);
  EXPECT_EQ(never.wait(20), nullptr);
  static counter_tables_t tables{};
  nexatest::register_counter(tables, "uid.impl.test.bound_later");
  EXPECT_EQ(binding.get(), &tables.self.table);
  EXPECT_EQ(binding.wait(0), &tables.self.table);
}

}  // namespace
