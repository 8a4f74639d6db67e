/*
 * Gives the tests one table, shared by the start-up probe, of each component type's uid and self
 * slot count, so that a type's position in the table is its bit in the probe's mask.
 */
#pragma once
// The plug-in's component types in the order its start-up registers them, with their self
// slot counts.
#include <cstddef>

#include "utility/capture.h"
#include "utility/device_search.h"
#include "utility/name_service.h"
#include "utility/playback.h"
#include "utility/push_service.h"
#include "utility/record.h"
#include "utility/recover.h"

namespace utilitytest {

struct component_type_t {
  const char* uid;
  std::size_t self_slots;
};

// Seven entries, so the probe uses bits 0 to 6; the table can grow to at most 32 entries, the
// width of the probe's mask.
inline constexpr component_type_t kComponentTypes[] = {
    {utility::playback::uid, utility::playback::slot_count},
    {utility::record::uid, utility::record::slot_count},
    {utility::recover::uid, utility::recover::slot_count},
    {utility::capture::uid, utility::capture::slot_count},
    {utility::push_service::uid, utility::push_service::slot_count},
    {utility::device_search::uid, utility::device_search::slot_count},
    {utility::name_service::uid, utility::name_service::slot_count},
};

// The probe registers itself under this uid, which is not among the types it checks.
inline constexpr const char* kStartUpProbeUid = "uid.impl.utility_test.start_up_probe";

}  // namespace utilitytest
