// Runs as a program of its own with the list file "nexa_loader_tests_libs.x" beside it, which
// names the alpha plug-in, a library that does not exist and the beta plug-in. Under ctest every
// test case runs in a fresh process and sees the first load of the process; run as one process
// (the program without a filter) the cases pass as well, in the order they are written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include <nexa/bio.h>
#include <nexa/type_binding.h>
#include <nexa/type_tables.h>

#include "tests/support/capture.h"

namespace {

constexpr const char* kAlpha = "uid.impl.nexa_test.alpha";
constexpr const char* kBeta = "uid.impl.nexa_test.beta";
// Not in the list file: only a load by name registers it.
constexpr const char* kGamma = "uid.impl.nexa_test.gamma";

void* first_load(const char* name, testsupport::Captured& captured) {
  return testsupport::capture_output([name] { return _bio_load_lib_(name); }, captured);
}

TEST(NexaLoader, FirstLoadReadsTheListAndSkipsTheMissingLibrary) {
  EXPECT_EQ(_bio_query_type_(kAlpha), nullptr);
  testsupport::Captured captured;
  EXPECT_EQ(first_load(nullptr, captured), nullptr);
  EXPECT_EQ(captured.out,
            "lib (nexa_test_plugin_alpha.dll) loaded!\n"
            "lib (nexa_test_plugin_beta.dll) loaded!\n");
  EXPECT_NE(_bio_query_type_(kAlpha), nullptr);
  EXPECT_NE(_bio_query_type_(kBeta), nullptr);

  // The list is read once per process.
  testsupport::Captured again;
  EXPECT_EQ(first_load(nullptr, again), nullptr);
  EXPECT_EQ(again.out, "");
}

TEST(NexaLoader, PluginTypeIsCreatedByUid) {
  testsupport::Captured captured;
  first_load(nullptr, captured);
  const bio_i made = _bio_create_by_uid_(kAlpha);
  ASSERT_NE(made.vtbl, nullptr);
  ASSERT_NE(made.obj, nullptr);
  EXPECT_EQ(nexa::slot<int32_t (*)(void*, int32_t)>(made.vtbl, 0)(made.obj, 3), 3);
  EXPECT_EQ(nexa::slot<int32_t (*)(void*, int32_t)>(made.vtbl, 0)(made.obj, 4), 7);
  vtbl_m* object = _bio_query_vtbl_(made.vtbl, NEXA_OBJECT_UID);
  ASSERT_EQ(object, nexa::object_table_after(made.vtbl, 2));
  EXPECT_EQ(nexa::slot<nexa::count_slot_f>(object, 1)(made.obj), 2);
  EXPECT_EQ(nexa::slot<nexa::count_slot_f>(object, 2)(made.obj), 1);
  EXPECT_EQ(nexa::slot<nexa::count_slot_f>(object, 2)(made.obj), 0);
}

TEST(NexaLoader, LibraryLoadingWhileInitialisingIsAnOrdinaryLoad) {
  testsupport::Captured captured;
  first_load(nullptr, captured);
  vtbl_m* beta = _bio_query_type_(kBeta);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(nexa::slot<int32_t (*)()>(beta, 0)(), 1);
}

TEST(NexaLoader, LoadsByNameAndFreesHandles) {
  testsupport::Captured captured;
  void* alpha = first_load("nexa_test_plugin_alpha.dll", captured);
  EXPECT_NE(alpha, nullptr);
  EXPECT_EQ(_bio_load_lib_("nexa_test_missing.dll"), nullptr);
  EXPECT_EQ(_bio_load_lib_("no_such_library_at_all"), nullptr);
  void* again = _bio_load_lib_("nexa_test_plugin_alpha.dll");
  EXPECT_EQ(again, alpha);
  // The list and the two loads above hold it three times over: it stays loaded.
  EXPECT_EQ(_bio_free_lib_(again), 1);
  EXPECT_NE(_bio_query_type_(kAlpha), nullptr);
}

// A binding made before the library loads is filled by its registration, also when the
// waiting thread is not the one that loads. The library is one the list does not name, so the
// type is missing here whichever cases ran before in this process.
TEST(NexaLoader, WaitingBindingSeesTypeLoadedOnAnotherThread) {
  static nexa::type_binding_t gamma_type{kGamma};
  testsupport::Captured list_load;
  first_load(nullptr, list_load);
  ASSERT_EQ(_bio_query_type_(kGamma), nullptr);
  EXPECT_EQ(gamma_type.get(), nullptr);
  std::atomic<vtbl_m*> seen{nullptr};
  std::thread waiter([&] { seen = gamma_type.wait(30000); });
  void* handle = nullptr;
  testsupport::Captured gamma_load;
  std::thread loader([&] { handle = first_load("nexa_test_plugin_gamma.dll", gamma_load); });
  loader.join();
  waiter.join();
  EXPECT_NE(handle, nullptr);
  EXPECT_NE(seen.load(), nullptr);
  EXPECT_EQ(seen.load(), _bio_query_type_(kGamma));
}

}  // namespace
