/*
 * Builds and checks the text datagrams the searches of one machine exchange through the hub: the
 * tag, a one-letter kind, the adapter, then either "-" or the sender and id, a newline, and for
 * forward and repeat the answer. decode accepts exactly that shape, with printable fields of
 * bounded length. It returns views into the given bytes, valid only while those bytes live.
 */
#include "utility/network/answer_relay_protocol.h"

namespace utility::answer_relay {

namespace {

constexpr std::string_view kTag = "RWRELAY1";
// Dotted IPv4 texts are at most 15 characters; a little room for anything else a socket names.
constexpr std::size_t kLongestAddress = 46;

std::string encode(kind_t kind, std::string_view adapter, std::string_view sender,
                   std::string_view id, std::string_view answer) {
  std::string out;
  out.reserve(kTag.size() + adapter.size() + sender.size() + id.size() + answer.size() + 8);
  // The kind's value goes out as a single character, the same letter decode casts back.
  out.append(kTag).append(1, ' ').append(1, static_cast<char>(kind)).append(1, ' ');
  out.append(adapter).append(1, ' ');
  // Messages without a sender carry "-": encode_join("eth0") ends with "eth0 -\n".
  if (sender.empty()) {
    out.append("-\n");
  } else {
    out.append(sender).append(1, ' ').append(id).append(1, '\n');
  }
  // Cutting the answer here keeps what encode produces within decode's length check.
  out.append(answer.substr(0, kLongestAnswer));
  return out;
}

// The field up to the separator; false when it is missing, empty or too long.
bool take_field(std::string_view& rest, char separator, std::string_view& field) {
  const std::size_t end = rest.find(separator);
  // A field must be 1 to kLongestAddress characters long.
  if (end == std::string_view::npos || end == 0 || end > kLongestAddress) return false;
  field = rest.substr(0, end);
  for (const char c : field) {
    // Only printable ASCII without spaces is allowed in a field.
    if (c <= ' ' || c > '~') return false;
  }
  rest.remove_prefix(end + 1);
  return true;
}

}  // namespace

std::string encode_join(std::string_view adapter) { return encode(kind_t::join, adapter, {}, {}, {}); }

std::string encode_leave(std::string_view adapter) {
  return encode(kind_t::leave, adapter, {}, {}, {});
}

std::string encode_ask_repeat(std::string_view adapter) {
  return encode(kind_t::ask_repeat, adapter, {}, {}, {});
}

std::string encode_answer(kind_t kind, std::string_view adapter, std::string_view sender,
                          std::string_view id, std::string_view answer) {
  // Any kind other than repeat is sent as forward.
  return encode(kind == kind_t::repeat ? kind_t::repeat : kind_t::forward, adapter, sender, id,
                answer);
}

std::optional<relay_message_t> decode(const char* data, std::size_t size) {
  if (!data || size > kLongestRelayDatagram) return std::nullopt;
  std::string_view rest(data, size);
  // The size check guarantees the three characters read at rest[0] to rest[2] exist.
  if (rest.substr(0, kTag.size()) != kTag || rest.size() < kTag.size() + 3) return std::nullopt;
  rest.remove_prefix(kTag.size());
  if (rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  const char letter = rest[1];
  if (letter != 'J' && letter != 'L' && letter != 'F' && letter != 'R' && letter != 'Q') {
    return std::nullopt;
  }
  rest.remove_prefix(3);
  relay_message_t message{static_cast<kind_t>(letter), {}, {}, {}, {}};
  if (!take_field(rest, ' ', message.adapter)) return std::nullopt;
  const bool carries_answer = message.kind == kind_t::forward || message.kind == kind_t::repeat;
  if (!carries_answer) {
    // join, leave and ask_repeat must end right after the adapter with "-\n"; anything more
    // rejects them.
    return rest == "-\n" ? std::optional<relay_message_t>(message) : std::nullopt;
  }
  // "-" marks a missing sender, so an answer carrying it is refused.
  if (!take_field(rest, ' ', message.sender) || message.sender == "-") return std::nullopt;
  if (!take_field(rest, '\n', message.id)) return std::nullopt;
  if (rest.size() > kLongestAnswer) return std::nullopt;
  message.answer = rest;
  return message;
}

}  // namespace utility::answer_relay
