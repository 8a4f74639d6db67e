// Feeds arbitrary bytes to the name table's reader as a table file, saves the table and reads the
// saved text again: any crash is a finding, and so is a saved table that does not read back the
// same or a token that holds a separator.
#include <cstdint>
#include <string_view>

#include "utility/formats/name_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  utility::name_table_t table;
  utility::parse_name_table(text, table);
  for (const auto& [name, address] : table) {
    if (name.empty() || address.empty()) __builtin_trap();
    if (name.find_first_of(" \r\n") != name.npos) __builtin_trap();
    if (address.find_first_of(" \r\n") != address.npos) __builtin_trap();
  }
  utility::name_table_t again;
  utility::parse_name_table(utility::compose_name_table(table), again);
  if (again != table) __builtin_trap();
  return 0;
}
