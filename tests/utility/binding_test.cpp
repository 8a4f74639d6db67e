#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nexa/type_tables.h>

#include "utility/runtime_types.h"

namespace {

class dummy_object_t : public nexa::bio_base_t<dummy_object_t> {};
std::int32_t answer(void*) { return 42; }

// Checks utility::waited_type. Given a bound in milliseconds, it returns null for a binding that
// never registers, finds a type registered by another thread during the wait, and returns runtime
// types at once with a bound of 0.
TEST(WaitedTypes, ATypeThatNeverRegistersGivesNullAfterTheBound) {
  static nexa::type_binding_t never{"uid.impl.utility_test.never_registered"};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(utility::waited_type(never, 50), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // Asking again waits again rather than remembering the failure.
  EXPECT_EQ(utility::waited_type(never, 1), nullptr);
}

TEST(WaitedTypes, ATypeRegisteredWhileWaitingIsPickedUp) {
  static nexa::type_binding_t late{"uid.impl.utility_test.late"};
  static nexa::type_tables_t<1> tables;
  EXPECT_EQ(late.get(), nullptr);
  // The registrar sleeps 20 ms, so the registration lands while waited_type is already waiting.
  std::thread registrar([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    nexa::register_type<dummy_object_t>(tables, "uid.impl.utility_test.late",
                                        {nexa::as_slot(&answer)});
  });
  // The 30000 ms bound is only a ceiling; the test passes when the late registration is picked up.
  vtbl_m* table = utility::waited_type(late, 30000);
  registrar.join();
  ASSERT_EQ(table, &tables.self.table);
  // Slot 0 holds answer, so calling it through the table returns 42.
  EXPECT_EQ(nexa::slot<std::int32_t (*)(void*)>(table, 0)(nullptr), 42);
}

TEST(WaitedTypes, RuntimeTypesAreThereAtOnce) {
  // With a bound of 0 there is no wait, so these types must already be registered.
  EXPECT_NE(utility::waited_type(utility::mutex_type, 0), nullptr);
  EXPECT_NE(utility::waited_type(utility::event_type, 0), nullptr);
  EXPECT_NE(utility::waited_type(utility::times_type, 0), nullptr);
}

}  // namespace
