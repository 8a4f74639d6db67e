// "uid.impl.utility.local_record": open, write_frame, set_params_a, set_params_b, close. The
// slots take the object first and let no exception out: a failure inside is a failed write.
#include "utility/component_type.h"
#include "utility/component_types.h"
#include "utility/media/local_record.h"

namespace utility {
namespace {

local_record_t* recorder(void* object) { return static_cast<local_record_t*>(object); }

std::int32_t open_slot(void* object, record_open_params params) noexcept {
  if (!object) return status::bad_argument;
  try {
    return recorder(object)->open(params);
  } catch (...) {
    return status::cannot_create;
  }
}

std::int32_t write_frame_slot(void* object, const record_frame* frame,
                              std::uint32_t* seconds) noexcept {
  if (!object) return status::bad_argument;
  try {
    return recorder(object)->write_frame(frame, seconds);
  } catch (...) {
    return status::cannot_create;
  }
}

std::int32_t set_params_a_slot(void* object, std::uint32_t p1, std::uint32_t p2,
                               std::uint32_t p3, std::uint32_t p4) noexcept {
  return object ? recorder(object)->set_params_a(p1, p2, p3, p4) : status::bad_argument;
}

std::int32_t set_params_b_slot(void* object, std::uint32_t p6, std::uint32_t p7,
                               std::uint32_t p5) noexcept {
  return object ? recorder(object)->set_params_b(p6, p7, p5) : status::bad_argument;
}

std::int32_t close_slot(void* object) noexcept {
  if (!object) return status::bad_argument;
  try {
    return recorder(object)->close();
  } catch (...) {
    return status::cannot_create;
  }
}

nexa::type_tables_t<record_slot::count> tables;

}  // namespace

void register_local_record_type() {
  nexa::register_type<local_record_t>(
      tables, "uid.impl.utility.local_record",
      {nexa::as_slot(&open_slot), nexa::as_slot(&write_frame_slot),
       nexa::as_slot(&set_params_a_slot), nexa::as_slot(&set_params_b_slot),
       nexa::as_slot(&close_slot)});
}

}  // namespace utility
