#pragma once
// "uid.impl.utility.local_recover": registered beside the recorder for recovering local
// recordings. Its one operation does no work and reports success.
#include <cstddef>
#include <cstdint>

#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"

namespace utility::recover {

inline constexpr char uid[] = "uid.impl.utility.local_recover";
inline constexpr std::size_t slot_count = 1;

// int32 recover(object): status::ok. The object is not used (null is fine too).
inline constexpr nexa::slot_id_t<0, std::int32_t(void*)> recover{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace utility::recover
