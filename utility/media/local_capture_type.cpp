// "uid.impl.utility.local_capture": one slot, capture, called without a component object.
#include "utility/component_type.h"
#include "utility/component_types.h"
#include "utility/media/local_capture.h"

namespace utility {
namespace {

std::int32_t capture_slot(const char* path, const void* bitmap_ref, std::int32_t format) noexcept {
  try {
    return local_capture_t::capture(path, bitmap_ref, format);
  } catch (...) {
    return status::cannot_create;
  }
}

nexa::type_tables_t<1> tables;

}  // namespace

void register_local_capture_type() {
  nexa::register_type<local_capture_t>(tables, "uid.impl.utility.local_capture",
                                        {nexa::as_slot(&capture_slot)});
}

}  // namespace utility
