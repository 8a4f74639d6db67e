// "uid.impl.utility.local_capture": one slot, capture, called without a component object.
#include <nexa/no_throw.h>
#include <nexa/type_tables.h>

#include "utility/capture.h"
#include "utility/component_types.h"
#include "utility/media/local_capture.h"

namespace utility {
namespace {

// An exception thrown inside capture never leaves the slot; it is returned as
// status::cannot_create instead.
std::int32_t capture_slot(const char* path, const void* bitmap_ref, std::int32_t format) noexcept {
  return nexa::no_throw(status::cannot_create,
                        [&] { return local_capture_t::capture(path, bitmap_ref, format); });
}

nexa::type_tables_t<capture::slot_count> tables;

}  // namespace

// Binds local_capture_t to capture::uid, with capture_slot in the capture slot of the shared
// tables.
void register_local_capture_type() {
  nexa::register_type<local_capture_t>(tables, capture::uid, capture::capture.fill(&capture_slot));
}

}  // namespace utility
