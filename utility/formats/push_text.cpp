#include "utility/formats/push_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace utility {

namespace {

// The fixed pieces around the three values. The positions found for the member names are
// checked against them before anything is cut, so a text of another shape (members in another
// order, a value holding "sn" or "channel", a text cut short) yields nothing instead of a cut
// that starts or ends outside the text.
constexpr std::string_view kOpening = R"({"aps":")";
constexpr std::string_view kBeforeSerial = R"(","sn":")";
constexpr std::string_view kBeforeChannel = R"(","channel":")";
constexpr std::string_view kClosing = R"("})";

// The member names' offsets inside the pieces that hold them.
constexpr std::size_t kApsInOpening = 2;
constexpr std::size_t kSnInPiece = 3;
constexpr std::size_t kChannelInPiece = 3;

void copy_cut(char* field, std::size_t field_size, std::string_view value) {
  std::memcpy(field, value.data(), std::min(value.size(), field_size - 1));
}

// Leading decimal digits; 0 when there are none, the largest value when they overflow.
std::int32_t leading_number(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<push_message_t> read_push_text(const char* data, std::size_t size) {
  if (data == nullptr) return std::nullopt;
  std::string_view text(data, size);
  text = text.substr(0, text.find('\0'));

  const std::size_t aps = text.find("aps");
  const std::size_t sn = text.rfind("sn");
  const std::size_t channel = text.rfind("channel");
  if (aps == text.npos || sn == text.npos || channel == text.npos) return std::nullopt;

  // Where each piece must start for the member positions to make sense.
  if (aps != kApsInOpening || !text.starts_with(kOpening)) return std::nullopt;
  const std::size_t alert_at = kOpening.size();
  if (sn < alert_at + kSnInPiece) return std::nullopt;
  const std::size_t serial_piece = sn - kSnInPiece;
  if (text.substr(serial_piece, kBeforeSerial.size()) != kBeforeSerial) return std::nullopt;
  const std::size_t serial_at = serial_piece + kBeforeSerial.size();
  if (channel < serial_at + kChannelInPiece) return std::nullopt;
  const std::size_t channel_piece = channel - kChannelInPiece;
  if (text.substr(channel_piece, kBeforeChannel.size()) != kBeforeChannel) return std::nullopt;
  const std::size_t number_at = channel_piece + kBeforeChannel.size();
  if (text.size() < number_at + kClosing.size() || !text.ends_with(kClosing)) return std::nullopt;

  push_message_t message{};
  copy_cut(message.text, sizeof message.text, text.substr(alert_at, serial_piece - alert_at));
  copy_cut(message.sn, sizeof message.sn, text.substr(serial_at, channel_piece - serial_at));
  message.channel = leading_number(
      text.substr(number_at, text.size() - kClosing.size() - number_at));
  return message;
}

}  // namespace utility
