#pragma once
// Loads the outside libraries the device search uses, as utility's start-up does.
#include <nexa/nexa.h>
#include <tagtree/xml.h>
#include <wirekit/udp_socket.h>

namespace networktest {

inline bool companions_loaded() {
  static nexa::type_binding_t xml{TAGTREE_XML_UID};
  static nexa::type_binding_t socket{WIREKIT_UDP_SOCKET_UID};
  if (!xml.get()) _bio_load_lib_("tagtree.dll");
  if (!socket.get()) _bio_load_lib_("wirekit.dll");
  return xml.get() && socket.get();
}

}  // namespace networktest
