#pragma once
// The plug-in's component types in the order its start-up registers them, with their self
// slot counts.
#include <cstddef>

namespace utilitytest {

struct component_type_t {
  const char* uid;
  std::size_t self_slots;
};

inline constexpr component_type_t kComponentTypes[] = {
    {"uid.impl.utility.local_playback", 13}, {"uid.impl.utility.local_record", 5},
    {"uid.impl.utility.local_recover", 1},   {"uid.impl.utility.local_capture", 1},
    {"uid.impl.utility.push_service", 5},    {"uid.impl.utility.device_search", 5},
    {"uid.impl.utility.domain_name_service", 4},
};

inline constexpr const char* kStartUpProbeUid = "uid.impl.utility_test.start_up_probe";

}  // namespace utilitytest
