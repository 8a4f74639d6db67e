// "uid.impl.utility.local_record": open, write_frame, set_params_a, set_params_b, close. The
// slots take the object first and let no exception out: a failure inside is a failed write.
#include <nexa/no_throw.h>
#include <nexa/type_tables.h>

#include "rkv/format.h"
#include "utility/component_types.h"
#include "utility/media/local_record.h"
#include "utility/record.h"

namespace utility {
namespace {

// The texts of open go to the header's text fields as they are.
static_assert(header_text_size == rkv::kTextFieldSize);

local_record_t* recorder(void* object) { return static_cast<local_record_t*>(object); }

std::int32_t open_slot(void* object, record_open_params params) noexcept {
  if (!object) return status::bad_argument;
  return nexa::no_throw(status::cannot_create, [&] { return recorder(object)->open(params); });
}

std::int32_t write_frame_slot(void* object, const record_frame* frame,
                              std::uint32_t* seconds) noexcept {
  if (!object) return status::bad_argument;
  return nexa::no_throw(status::cannot_create,
                        [&] { return recorder(object)->write_frame(frame, seconds); });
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
  return nexa::no_throw(status::cannot_create, [&] { return recorder(object)->close(); });
}

nexa::type_tables_t<record::slot_count> tables;

}  // namespace

void register_local_record_type() {
  nexa::register_type<local_record_t>(
      tables, record::uid, record::open.fill(&open_slot), record::write_frame.fill(&write_frame_slot),
      record::set_params_a.fill(&set_params_a_slot), record::set_params_b.fill(&set_params_b_slot),
      record::close.fill(&close_slot));
}

}  // namespace utility
