#pragma once
// The text of a push message: {"aps":"<alert>","sn":"<serial>","channel":"<number>"}, three
// string members in this order without white space, cut out by position.
#include <cstddef>
#include <optional>

#include "utility/push_message.h"

namespace utility {

// Reads the text that follows a push message's header (up to its first NUL byte or the end of
// the bytes). Nothing when the text does not have exactly the shape above; then the message is
// neither delivered nor acknowledged.
std::optional<push_message_t> read_push_text(const char* text, std::size_t size);

}  // namespace utility
