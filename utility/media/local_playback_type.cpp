// "uid.impl.utility.local_playback": its self slots filled through the slot ids of the public
// header, in their order.
#include <nexa/type_tables.h>

#include "utility/component_types.h"
#include "utility/media/local_playback.h"
#include "utility/playback.h"

namespace utility {
namespace {

nexa::type_tables_t<playback::slot_count> tables;

}  // namespace

void register_local_playback_type() {
  using t = local_playback_t;
  namespace p = playback;
  nexa::register_type<local_playback_t>(
      tables, p::uid, p::open.fill(&t::open), p::read_frame.fill(&t::read_frame),
      p::set_callback.fill(&t::set_callback), p::play.fill(&t::play), p::stop.fill(&t::stop),
      p::pause.fill(&t::pause), p::resume.fill(&t::resume), p::get_speed.fill(&t::get_speed),
      p::set_speed.fill(&t::set_speed), p::get_progress.fill(&t::get_progress),
      p::seek.fill(&t::seek), p::step.fill(&t::step), p::close.fill(&t::close));
}

}  // namespace utility
