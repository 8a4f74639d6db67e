#pragma once
// The component types the CLI hosts, by the contracts their libraries publish: the plug-in's
// public headers and the bitmap type's interface. Short names for the CLI's own use.
#include <cstdint>
#include <type_traits>

#include <nexa/object_holder.h>
#include <nexa/type_binding.h>
#include <nexa/type_tables.h>

#include "utility/capture.h"
#include "utility/device_search.h"
#include "utility/name_service.h"
#include "utility/playback.h"
#include "utility/push_service.h"
#include "utility/record.h"
#include "utility/recover.h"
#include "yuvbitmap/interface.h"

namespace cli {

namespace playback = utility::playback;
namespace record = utility::record;
namespace recover = utility::recover;
namespace capture = utility::capture;
namespace search = utility::device_search;
namespace push = utility::push_service;
namespace dns = utility::name_service;

namespace bitmap {
inline nexa::type_binding_t binding{yuvbitmap::kUid};
inline constexpr nexa::slot_id_t<yuvbitmap::load_i420, std::remove_pointer_t<yuvbitmap::load_i420_f>>
    load_i420{};
using holder_t = nexa::object_holder_t<binding, yuvbitmap::kSelfSlots>;
}  // namespace bitmap

}  // namespace cli
