/*
 * Parses the name table text token by token with string views, and writes it back from the map,
 * which is ordered by name.
 */
#include "utility/formats/name_table.h"

namespace utility {

namespace {
constexpr std::string_view kSeparators = " \r\n";
}

void parse_name_table(std::string_view text, name_table_t& table) {
  std::string_view name;
  bool have_name = false;
  std::size_t at = text.find_first_not_of(kSeparators);
  while (at != text.npos) {
    const std::size_t end = text.find_first_of(kSeparators, at);
    const std::string_view token = text.substr(at, end == text.npos ? end : end - at);
    if (have_name) {
      if (token.size() < name_service::address_size) table.try_emplace(std::string(name), token);
    } else {
      name = token;
    }
    have_name = !have_name;
    at = end == text.npos ? end : text.find_first_not_of(kSeparators, end);
  }
}

std::string compose_name_table(const name_table_t& table) {
  std::string text;
  for (const auto& [name, address] : table) {
    text.append(name).append(" ").append(address).append("\r\n");
  }
  return text;
}

}  // namespace utility
