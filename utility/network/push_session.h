#pragma once
// The work of one push service: a UDP conversation with a push server for one device serial
// number. It sends a heartbeat every period, reports a timeout when no answer has come for too
// long, and hands each push message for its serial number to the client's callback, answering it
// with an acknowledgement.
//
// Completions of the socket and expiries of the timer hold a reference on the session, so it
// lives until the last of them has run; close ends both.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <nexa/bio_base.h>
#include <nexa/callback_holder.h>
#include <nexa/object_holder.h>
#include <nexa/types/timer.h>

#include "utility/network/push_header.h"
#include "utility/network/push_message.h"
#include "utility/runtime_types.h"

namespace utility {

// The client's callback: (extra, status, record or null).
using push_callback_t = nexa::callback_t<void(std::int32_t, push_message_t*)>;

// The intervals of the conversation and its clock. Tests shorten them; the component uses the
// defaults.
struct push_timing_t {
  std::uint32_t heartbeat_ms = 10000;
  // A timeout is reported when the last answer is more than this many seconds old.
  std::uint64_t timeout_seconds = 60;
  // Seconds since 1970; null: the runtime's time service.
  std::uint64_t (*now)(void* context) = nullptr;
  void* context = nullptr;
};

inline constexpr std::size_t kPushReceiveBuffer = 512;

class push_session_t : public nexa::bio_base_t<push_session_t> {
 public:
  // Fails (throws) when the socket or timer type is missing.
  explicit push_session_t(const push_timing_t& timing = {});
  ~push_session_t();
  push_session_t(const push_session_t&) = delete;
  push_session_t& operator=(const push_session_t&) = delete;

  std::int32_t init(const char* host, std::uint32_t port, const char* sn);
  std::int32_t start();
  std::int32_t stop();
  void set_callback(callback_m* callback);
  std::int32_t close();

 private:
  using socket_holder_t = nexa::object_holder_t<udp_socket_type, 9>;

  void heartbeat_step();
  void arm_timer();
  void queue_receive();
  void received(std::int32_t error, std::int32_t bytes);
  void read_push_message(const push_header_t& header, std::size_t bytes);
  void send(std::uint32_t type);
  void deliver(std::int32_t status, const push_message_t* message);
  std::uint64_t now();

  // Held by sending, receiving, the heartbeat step and the operations that change what they use.
  std::recursive_mutex mutex_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string sn_;
  socket_holder_t socket_;
  push_callback_t client_;
  std::atomic<std::uint32_t> sequence_{0};
  std::uint32_t peer_word_ = 0;
  nexa::timer_holder_t timer_;
  std::atomic<bool> started_{false};
  std::atomic<std::uint64_t> last_heard_{0};
  push_header_t last_header_{};
  bool socket_open_ = false;
  bool receiving_ = false;  // a receive is queued and has not completed
  bool closed_ = false;
  std::array<unsigned char, kPushReceiveBuffer> buffer_{};
  const push_timing_t timing_;
};

}  // namespace utility
