#pragma once
// The system's socket layer: on Windows, Windows Sockets must be started (version 2.0) before
// any socket call and cleaned up after the last one; the system counts starts per process, so
// every user starts and cleans up its own. POSIX sockets need neither.
namespace platform {

class SocketLayer {
 public:
  SocketLayer();   // starts the layer
  ~SocketLayer();  // the matching clean-up, when the start succeeded
  SocketLayer(const SocketLayer&) = delete;
  SocketLayer& operator=(const SocketLayer&) = delete;

  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace platform
