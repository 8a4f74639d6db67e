/*
 * Starts Winsock 2.0 for the object's lifetime; cleanup runs only when startup succeeded.
 */
#include "platform/sockets.h"

#include <winsock2.h>

namespace platform {

SocketLayer::SocketLayer() {
  WSADATA data{};
  started_ = WSAStartup(MAKEWORD(2, 0), &data) == 0;
}

SocketLayer::~SocketLayer() {
  if (started_) WSACleanup();
}

}  // namespace platform
