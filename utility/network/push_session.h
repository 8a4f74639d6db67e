#pragma once
// The work of one push service: a UDP conversation with a push server for one device serial
// number. It sends a heartbeat every period, reports a timeout when no answer has come for too
// long, and hands each push message for its serial number to the client's callback, answering it
// with an acknowledgement.
//
// Completions of the socket and expiries of the timer hold a reference on the session, so it
// lives until the last of them has run; close ends both.
//
// The client is never called with the session's lock held: a client may close the session from
// its callback, and close waits for the socket's thread, which takes that lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include <nexa/bio_base.h>
#include <nexa/callback_holder.h>
#include <nexa/object_holder.h>
#include <nexa/types/timer.h>

#include "utility/formats/push_header.h"
#include "utility/push_message.h"
#include "utility/formats/server_address.h"
#include "utility/network/udp_socket.h"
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
  // Seconds of a clock that never steps; null: the system's monotonic clock.
  std::uint64_t (*now)(void* context) = nullptr;
  void* context = nullptr;
};

// The part of a datagram that is read: a longer one is taken as cut to this size.
inline constexpr std::size_t kPushReceiveBuffer = 512;
// What a receive may hold: any UDP datagram whole. A datagram longer than the buffer given to
// the socket would fail the receive (and, under Wine, one already waiting when the receive is
// queued brings the I/O pool down), so the buffer is never the limit.
inline constexpr std::size_t kPushDatagramRoom = 65536;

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

  void heartbeat_step();
  void arm_timer();
  void queue_receive();
  // sender: the datagram's source address (IPv4, host order) and port.
  void received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                std::int32_t sender_port);
  // The text after the header of a datagram of size bytes in the buffer.
  std::optional<push_message_t> read_push_message(std::size_t size) const;
  // word: the sequence number for a heartbeat, else the word of the datagram answered.
  void send(std::uint32_t type, std::uint32_t word);
  // Calls the client; never with mutex_ held.
  void deliver(std::int32_t status, const push_message_t* message);
  // Waits until no other thread is calling the client (unless this thread is calling it).
  void wait_for_deliveries();
  std::uint64_t now();

  // Held by sending, receiving, the heartbeat step and the operations that change what they use.
  std::recursive_mutex mutex_;
  std::string host_;
  std::uint16_t port_ = 0;
  // The server's address, resolved once for host_ at the first start after init: only
  // datagrams from it and port_ are read, and every send goes to it.
  server_address_t server_;
  bool resolved_ = false;
  std::string sn_;
  udp_socket_t socket_;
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
  // The threads calling the client now, so that close can wait for them (but not for itself).
  std::mutex delivery_lock_;
  std::condition_variable deliveries_ended_;
  std::vector<std::thread::id> delivering_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kPushDatagramRoom);
  const push_timing_t timing_;
};

}  // namespace utility
