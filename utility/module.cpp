// The plug-in's start-up. utility exports nothing: while the system loads it, this static
// initialiser registers the component types with nexa, starts the socket layer and loads the
// two outside component libraries that the network types build on. The order is fixed: the
// last two types are registered only after those libraries had their chance to load.
#include <nexa/bio.h>

#include "platform/sockets.h"
#include "utility/component_types.h"

namespace {

struct outside_libraries_t {
  void* tagtree = nullptr;
  void* wirekit = nullptr;
};

// Handles are kept and never freed: the types they registered are used for the process's life.
outside_libraries_t outside_libraries;

int start_module() {
  utility::register_local_playback_type();
  utility::register_local_record_type();
  utility::register_local_recover_type();
  utility::register_local_capture_type();
  utility::register_push_service_type();

  // Started here and cleaned up when the library unloads. A failed start is not examined:
  // the socket calls of the network types fail on their own then.
  static platform::SocketLayer socket_layer;

  // Either may be missing; start-up goes on, and the types that need them find them unbound.
  outside_libraries.tagtree = _bio_load_lib_("tagtree.dll");
  outside_libraries.wirekit = _bio_load_lib_("wirekit.dll");

  utility::register_device_search_type();
  utility::register_domain_name_service_type();
  return 0;
}

[[maybe_unused]] const int started = start_module();

}  // namespace
