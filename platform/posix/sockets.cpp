/*
 * POSIX sockets need no start, so the layer always reports started and cleans nothing up.
 */
#include "platform/sockets.h"

namespace platform {

SocketLayer::SocketLayer() : started_(true) {}

SocketLayer::~SocketLayer() = default;

}  // namespace platform
