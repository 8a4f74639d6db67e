// "uid.impl.utility.local_playback": 13 self slots.
#include "utility/component_type.h"
#include "utility/component_types.h"
#include "utility/media/local_playback.h"

namespace utility {
namespace {

nexa::type_tables_t<13> tables;

}  // namespace

void register_local_playback_type() {
  using nexa::as_slot;
  using t = local_playback_t;
  nexa::register_type<local_playback_t>(
      tables, "uid.impl.utility.local_playback",
      {as_slot(&t::open), as_slot(&t::read_frame), as_slot(&t::set_callback), as_slot(&t::play),
       as_slot(&t::stop), as_slot(&t::pause), as_slot(&t::resume), as_slot(&t::get_speed),
       as_slot(&t::set_speed), as_slot(&t::get_progress), as_slot(&t::seek), as_slot(&t::step),
       as_slot(&t::close)});
}

}  // namespace utility
