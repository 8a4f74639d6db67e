#pragma once
// Sharing the devices' answers among the searches of one machine, over loopback only.
//
// Devices answer a broadcast search to the searcher's address on the fixed port, where every
// search of the machine has its socket; the system hands each such datagram to one of those
// sockets only. So whichever search gets an answer passes it to the relay hub, the one search
// of the machine that holds the hub port on 127.0.0.1, and the hub hands it on to every other
// search that has joined it for the same adapter address. Whoever finds the hub port free takes
// it over. Nothing of this reaches the devices.
//
// The hub keeps no answers: a search that joins it (a new one, or every one after the hub
// changed hands, when answers passed on to a hub that was going may have been lost) makes it
// ask all members to pass on again what reached their own sockets lately. Every answer passed
// on carries an id (the passing member's port and a count), so that a member drops a repeat of
// one it has delivered, while a device's next answer with the same bytes is a new one.
//
// A relay datagram: the tag, a kind letter, the adapter address, then "-" (join, leave, ask to
// repeat) or the sender address and the id (forward, repeat), the fields separated by one
// space, the last one ending with a line end; then, for an answer, its bytes as they arrived.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utility::answer_relay {

inline constexpr const char* kHubHost = "127.0.0.1";
inline constexpr std::uint32_t kHubAddress = 0x7F000001;  // 127.0.0.1 in host order
inline constexpr std::uint16_t kHubPort = 21009;
// How often a search joins the hub again (and takes it over when free).
inline constexpr std::int32_t kRefreshMilliseconds = 1000;
// A search not heard from for this long has gone without saying so.
inline constexpr std::int32_t kMemberLifetimeMilliseconds = 3500;
// How far back a member passes its answers on again, and remembers what it delivered.
inline constexpr std::int32_t kRepeatWindowMilliseconds = 3000;
inline constexpr std::size_t kMostRememberedAnswers = 512;
// One answer heard both by a search's own socket and through the hub (a broadcast answer that
// the system gives to every search) arrives twice within this time; a device's own repeat of
// an answer comes later.
inline constexpr std::int32_t kEchoWindowMilliseconds = 200;
// The largest answer passed on: what a search reads of a datagram.
inline constexpr std::size_t kLongestAnswer = 8192;
// Room for the answer and its head.
inline constexpr std::size_t kLongestRelayDatagram = kLongestAnswer + 128;

// join, leave and ask-to-repeat carry no sender or answer; forward and repeat do.
enum class kind_t : char { join = 'J', leave = 'L', forward = 'F', repeat = 'R', ask_repeat = 'Q' };

struct relay_message_t {
  kind_t kind;
  std::string_view adapter;
  std::string_view sender;   // forward and repeat only
  std::string_view id;       // forward and repeat only
  std::string_view answer;   // forward and repeat only
};

std::string encode_join(std::string_view adapter);
std::string encode_leave(std::string_view adapter);
std::string encode_ask_repeat(std::string_view adapter);
// kind forward or repeat.
std::string encode_answer(kind_t kind, std::string_view adapter, std::string_view sender,
                          std::string_view id, std::string_view answer);
// Nothing for bytes that are not a relay datagram; the views point into data.
std::optional<relay_message_t> decode(const char* data, std::size_t size);

}  // namespace utility::answer_relay
