#include <gtest/gtest.h>

#include <stdexcept>

#include <nexa/bio_base.h>
#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "tests/nexa/test_types.h"

namespace {

struct fragile_t : nexa::bio_base_t<fragile_t> {
  explicit fragile_t(bool fail) {
    if (fail) throw std::runtime_error("refused");
  }
};

TEST(NexaBioBase, CreateRetainRelease) {
  nexatest::counter_t* counter = nexatest::counter_t::create();
  ASSERT_NE(counter, nullptr);
  const int destroyed = nexatest::destroyed_counters;
  EXPECT_EQ(counter->retain(), 2);
  EXPECT_EQ(counter->release(), 1);
  EXPECT_EQ(counter->release(), 0);
  EXPECT_EQ(nexatest::destroyed_counters, destroyed + 1);
}

TEST(NexaBioBase, FailedConstructorPropagatesAndSlotGivesNull) {
  // The sanitizer build's leak check shows whether the block was freed.
  EXPECT_THROW(fragile_t::create(true), std::runtime_error);
  fragile_t* fine = fragile_t::create(false);
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->release(), 0);
}

nexa::type_binding_t holder_type{"uid.impl.test.holder"};
using counter_holder_t = nexa::object_holder_t<holder_type, 2>;

TEST(NexaObjectHolder, CopiesRetainAndDestructionReleases) {
  EXPECT_FALSE(counter_holder_t::create());  // not registered yet
  static nexatest::counter_tables_t tables{};
  nexatest::register_counter(tables, "uid.impl.test.holder");

  const int destroyed = nexatest::destroyed_counters;
  {
    counter_holder_t holder = counter_holder_t::create();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder.call<int32_t>(0, int32_t{4}), 4);
    {
      counter_holder_t copy = holder;
      EXPECT_EQ(copy.get(), holder.get());
      EXPECT_EQ(copy.call<int32_t>(0, int32_t{1}), 5);
    }
    EXPECT_EQ(nexatest::destroyed_counters, destroyed);
    EXPECT_EQ(holder.call<int32_t>(1), 5);
  }
  EXPECT_EQ(nexatest::destroyed_counters, destroyed + 1);
}

}  // namespace
