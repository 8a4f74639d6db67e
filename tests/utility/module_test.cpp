// The plug-in as a host meets it. Every test case runs in a process of its own, so each one
// sees the plug-in's start-up; the list file beside this program names the start-up probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include <nexa/bio.h>
#include <nexa/type_tables.h>

#include "platform/files.h"
#include "platform/library.h"
#include "tests/utility/utility_uids.h"
#include "utility/components.h"
#include "utility/recover.h"

namespace {

using utilitytest::kComponentTypes;

#ifdef _WIN32
constexpr const char* kUtilityFile = "utility.dll";
#else
constexpr const char* kUtilityFile = "libutility.so";
#endif

// Loaded by the system's loader, not through nexa: the plug-in's own start-up then makes the
// process's first load request.
void* load_utility_directly() {
  return platform::load_library_at(platform::executable_directory() / kUtilityFile);
}

TEST(UtilityModule, StartUpRegistersFiveTypesBeforeLoadingItsLibrariesThenTheLastTwo) {
  ASSERT_NE(load_utility_directly(), nullptr);
  vtbl_m* probe = _bio_query_type_(utilitytest::kStartUpProbeUid);
  ASSERT_NE(probe, nullptr) << "the list file was not read during the plug-in's start-up";
  const std::uint32_t seen = nexa::slot<std::uint32_t (*)()>(probe, 0)();
  EXPECT_EQ(seen, 0x1Fu) << "types registered when the first library load ran";
  for (const auto& type : kComponentTypes) {
    EXPECT_NE(_bio_query_type_(type.uid), nullptr) << type.uid;
  }
}

// The outside libraries are not part of this build; the plug-in loads without them.
TEST(UtilityModule, LoadsThroughNexaAndEveryTypeMakesCountedObjects) {
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  for (const auto& type : kComponentTypes) {
    SCOPED_TRACE(type.uid);
    vtbl_m* self = _bio_query_type_(type.uid);
    ASSERT_NE(self, nullptr);
    vtbl_m* object_table = _bio_query_vtbl_(self, NEXA_OBJECT_UID);
    // Clients reach the base-object table by address, right after the self slots.
    ASSERT_EQ(object_table, nexa::object_table_after(self, type.self_slots));
    const bio_i made = _bio_create_by_uid_(type.uid);
    ASSERT_EQ(made.vtbl, self);
    ASSERT_NE(made.obj, nullptr);
    EXPECT_EQ(*static_cast<const std::int32_t*>(made.obj), 1) << "the count is the first word";
    const auto retain = nexa::object_slots::retain.of(object_table);
    const auto release = nexa::object_slots::release.of(object_table);
    EXPECT_EQ(retain(made.obj), 2);
    EXPECT_EQ(release(made.obj), 1);
    EXPECT_EQ(release(made.obj), 0);
  }
}

TEST(UtilityModule, RecoverAnswersSuccessWithOrWithoutAnObject) {
  ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
  const bio_i made = _bio_create_by_uid_(utility::recover::uid);
  ASSERT_NE(made.obj, nullptr);
  const auto recover = utility::recover::recover.of(made.vtbl);
  EXPECT_EQ(recover(made.obj), utility::status::ok);
  EXPECT_EQ(recover(nullptr), utility::status::ok);
  vtbl_m* object_table = nexa::object_table_after(made.vtbl, utility::recover::slot_count);
  EXPECT_EQ(nexa::object_slots::release.of(object_table)(made.obj), 0);
}

}  // namespace
