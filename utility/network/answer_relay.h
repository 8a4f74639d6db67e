#pragma once
// One search's part in sharing answers among the searches of the machine (see
// answer_relay_protocol.h): it joins the hub, passes on what its adapter socket got, hands the
// answers the hub passes on to its server, and holds the hub itself while the port is free.
// Everything runs on the server's strand.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <nexa/callback_holder.h>
#include <nexa/types/timer.h>

#include "utility/network/answer_relay_protocol.h"
#include "utility/network/recent_notes.h"
#include "utility/network/udp_socket.h"

namespace utility {

class answer_relay_t {
 public:
  // Hands an answer another search got to this search's server (bytes, count, sender text).
  using deliver_f = std::function<void(const char*, std::int32_t, const char*)>;

  answer_relay_t(void* strand, std::string adapter, deliver_f deliver);
  ~answer_relay_t();
  answer_relay_t(const answer_relay_t&) = delete;
  answer_relay_t& operator=(const answer_relay_t&) = delete;

  // Takes the hub over when its port is free and joins it; again every refresh period.
  void refresh();
  // A datagram the adapter socket received: the other searches get it too. False when the
  // same answer came through the hub a moment ago, so the server does not deliver it again
  // (where the system gives a broadcast answer to every search's socket, as Windows does).
  bool pass_on(const char* data, std::int32_t bytes, const char* sender);
  // Leaves the hub, gives the hub up; nothing is called any more.
  void close();

  bool holds_hub() const { return static_cast<bool>(hub_); }

 private:
  using received_t = nexa::callback_t<void(std::int32_t, std::int32_t, std::uint32_t, std::int32_t)>;
  struct member_t {
    std::string adapter;
    std::uint16_t port;
    std::chrono::steady_clock::time_point seen;
  };

  // An answer this search's own socket received, kept to be passed on again when asked.
  struct direct_t {
    std::chrono::steady_clock::time_point when;
    std::string id;
    std::string sender;
    std::string answer;
  };

  void take_hub();
  bool has_other_members() const;
  void send_to_hub(const std::string& datagram);
  static std::size_t key_of(std::string_view sender, std::string_view answer);
  // Whether the answer was delivered within the last milliseconds (through the hub only, or
  // either way).
  bool delivered_lately(std::size_t key, std::int32_t milliseconds, bool relayed_only) const;
  void note_delivered(std::size_t key, bool relayed);
  void repeat_recent();
  void forget_old();
  void member_received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                       std::int32_t port);
  void hub_received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                    std::int32_t port);
  // The hub's work for a datagram from the member on port (0: from this search itself).
  void hub_handle(const char* data, std::size_t size, std::uint16_t port);
  void drop_silent_members();

  void* strand_;
  std::string adapter_;
  deliver_f deliver_;
  bool closed_ = false;

  udp_socket_t member_;
  std::uint16_t member_port_ = 0;
  received_t member_done_;
  std::array<char, answer_relay::kLongestRelayDatagram> member_buffer_{};
  int member_failures_ = 0;

  udp_socket_t hub_;
  received_t hub_done_;
  std::array<char, answer_relay::kLongestRelayDatagram> hub_buffer_{};
  int hub_failures_ = 0;
  std::vector<member_t> members_;
  std::deque<direct_t> direct_;
  // Answers delivered lately (relayed: came through the hub, not through this search's own
  // socket), and the ids of those delivered through the hub.
  recent_notes_t delivered_{answer_relay::kMostRememberedAnswers};
  recent_notes_t relayed_ids_{answer_relay::kMostRememberedAnswers};
  std::uint32_t passed_ = 0;             // answers this search passed on, for their ids

  nexa::timer_holder_t timer_;
  nexa::callback_t<void()> tick_;
};

}  // namespace utility
