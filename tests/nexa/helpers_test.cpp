#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <nexa/bio_base.h>
#include <nexa/no_throw.h>
#include <nexa/object_holder.h>
#include <nexa/ref.h>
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
    EXPECT_EQ(holder.call(nexatest::counter_slots::add, 4), 4);
    {
      counter_holder_t copy = holder;
      EXPECT_EQ(copy.get(), holder.get());
      EXPECT_EQ(copy.call(nexatest::counter_slots::add, 1), 5);
    }
    EXPECT_EQ(nexatest::destroyed_counters, destroyed);
    EXPECT_EQ(holder.call(nexatest::counter_slots::value), 5);
  }
  EXPECT_EQ(nexatest::destroyed_counters, destroyed + 1);
}

// A base with kinds, as a server base with a broadcast and a multicast kind: the base's
// create builds a kind into a block of the kind's size, and the last release destroys the kind
// through the base's virtual destructor and frees the whole block.
struct kind_log_t {
  std::string destroyed;
};
kind_log_t kind_log;

class unrelated_first_t {
 public:
  virtual ~unrelated_first_t() = default;
  long long padding = 7;
};

class server_base_t : public nexa::bio_base_t<server_base_t> {
 public:
  virtual ~server_base_t() { kind_log.destroyed += "base;"; }
  virtual std::int32_t kind() const { return 0; }
  static std::int32_t kind_slot(void* self) { return static_cast<server_base_t*>(self)->kind(); }
};

class broadcast_kind_t : public server_base_t {
 public:
  explicit broadcast_kind_t(int seconds) : period(seconds) {}
  ~broadcast_kind_t() override { kind_log.destroyed += "broadcast(" + text_ + ");"; }
  std::int32_t kind() const override { return 1; }
  int period;

 private:
  std::string text_ = "a text long enough to live on the heap, freed only by this destructor";
};

// The base part sits behind another base, so the object does not start where the base does.
class multicast_kind_t : public unrelated_first_t, public server_base_t {
 public:
  ~multicast_kind_t() override { kind_log.destroyed += "multicast;"; }
  std::int32_t kind() const override { return 2; }
  char buffer[8192] = {};
};

// Adopting takes over the creator's count, retaining adds one; copies add one each, moves hand
// the one they hold on, and the object goes with the last holder (not before, not twice).
TEST(NexaRef, AdoptOrRetainThenEveryHolderReleasesExactlyItsOwn) {
  const int destroyed = nexatest::destroyed_counters;
  nexatest::counter_t* counter = nexatest::counter_t::create();
  {
    auto adopted = nexa::ref_t<nexatest::counter_t>::adopt(counter);
    EXPECT_EQ(counter->retain(), 2);  // probe: the adopt added nothing
    EXPECT_EQ(counter->release(), 1);
    {
      auto retained = nexa::ref_t<nexatest::counter_t>::retain(counter);
      const auto copy = retained;
      auto moved = std::move(retained);
      EXPECT_FALSE(retained);
      EXPECT_EQ(moved.get(), counter);
      EXPECT_EQ(counter->retain(), 4);  // adopted, copy, moved, and this probe
      EXPECT_EQ(counter->release(), 3);
    }
    EXPECT_EQ(nexatest::destroyed_counters, destroyed);
    nexatest::counter_t* handed = adopted.detach();
    EXPECT_FALSE(adopted);
    EXPECT_EQ(nexatest::destroyed_counters, destroyed) << "detach hands the reference on";
    nexa::ref_t<nexatest::counter_t>::adopt(handed);  // and this holder drops it at once
  }
  EXPECT_EQ(nexatest::destroyed_counters, destroyed + 1);
}

TEST(NexaNoThrow, AThrowingBodyGivesTheFailureValueAndAQuietOneItsResult) {
  EXPECT_EQ(nexa::no_throw(-7, [] { return 3; }), 3);
  EXPECT_EQ(nexa::no_throw(-7, []() -> int { throw std::runtime_error("inside"); }), -7);
  EXPECT_EQ(nexa::no_throw(std::uint8_t{0}, []() -> bool { throw std::bad_alloc(); }), 0);
  bool ran = false;
  nexa::no_throw([&] {
    ran = true;
    throw std::logic_error("dropped");
  });
  EXPECT_TRUE(ran);
}

TEST(NexaBioBase, BaseCreateBuildsADerivedKindDestroyedThroughTheBase) {
  struct case_t {
    const char* name;
    server_base_t* (*make)();
    std::int32_t kind;
    const char* destroyed;
  };
  const case_t cases[] = {
      {"base", [] { return server_base_t::create(); }, 0, "base;"},
      {"broadcast",
       []() -> server_base_t* { return server_base_t::create_as<broadcast_kind_t>(2); }, 1,
       "broadcast(a text long enough to live on the heap, freed only by this destructor);base;"},
      {"multicast", []() -> server_base_t* { return server_base_t::create_as<multicast_kind_t>(); },
       2, "multicast;base;"},
  };
  for (const case_t& c : cases) {
    kind_log.destroyed.clear();
    server_base_t* server = c.make();
    ASSERT_NE(server, nullptr) << c.name;
    EXPECT_EQ(server->kind(), c.kind) << c.name;
    EXPECT_EQ(server->retain(), 2) << c.name;
    EXPECT_EQ(server->release(), 1) << c.name;
    EXPECT_EQ(kind_log.destroyed, "") << c.name;
    // The sanitizer build sees a wrong block address or a missed destructor (the text's heap
    // block would leak).
    EXPECT_EQ(server->release(), 0) << c.name;
    EXPECT_EQ(kind_log.destroyed, c.destroyed) << c.name;
  }
}

nexa::type_tables_t<1> multicast_tables{};
nexa::type_binding_t multicast_binding{"uid.impl.test.multicast_kind"};

TEST(NexaBioBase, RegisteredCreateSlotBuildsTheDerivedKind) {
  constexpr nexa::slot_id_t<0, std::int32_t(void*)> kind{};
  nexa::register_type<server_base_t, multicast_kind_t>(multicast_tables,
                                                       "uid.impl.test.multicast_kind",
                                                       {kind.fill(&server_base_t::kind_slot)});
  kind_log.destroyed.clear();
  {
    auto server = nexa::object_holder_t<multicast_binding, 1>::create();
    ASSERT_TRUE(server);
    EXPECT_EQ(server.call(kind), 2);
    auto copy = server;
  }
  EXPECT_EQ(kind_log.destroyed, "multicast;base;");
}

// A waiting binding gives up after its limit, says so once, and does not wait again; a type
// that registers while it waits is found.
TEST(NexaTypeBinding, WaitingBindingGivesUpAfterItsLimitAndSaysSoOnce) {
  static nexa::type_binding_t missing{"uid.impl.test.never_registered", {60}};
  EXPECT_TRUE(missing.waiting());
  EXPECT_EQ(missing.wait_limit_ms(), 60u);
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(missing.table(), nullptr);
  const auto first = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(missing.table(), nullptr);
  EXPECT_EQ(missing.table(), nullptr);
  const auto all = std::chrono::steady_clock::now() - start;
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GE(first, std::chrono::milliseconds(60));
  EXPECT_LT(all - first, std::chrono::milliseconds(50)) << "later uses waited again";
  EXPECT_TRUE(missing.gave_up());
  EXPECT_EQ(said,
            "nexa: type \"uid.impl.test.never_registered\" is not registered after 60 ms; its users "
            "fail\n");
  using missing_holder_t = nexa::object_holder_t<missing, 2>;
  EXPECT_FALSE(missing_holder_t::create());
}

TEST(NexaTypeBinding, WaitingBindingPicksUpATypeRegisteredWhileItWaits) {
  static nexa::type_binding_t later{"uid.impl.test.registers_while_waiting", {5000}};
  static nexatest::counter_tables_t tables{};
  std::thread registrar([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    nexatest::register_counter(tables, "uid.impl.test.registers_while_waiting");
  });
  EXPECT_EQ(later.table(), &tables.self.table);
  registrar.join();
  EXPECT_FALSE(later.gave_up());
  // A plain binding never waits.
  static nexa::type_binding_t plain{"uid.impl.test.plain_never"};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(plain.table(), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
