#pragma once
// The domain name service's table file: tokens separated by runs of spaces, carriage returns and
// line feeds, read in pairs (name, then address). The saved form is one pair per line.
#include <map>
#include <string>
#include <string_view>

#include "utility/name_service.h"

namespace utility {

using name_table_t = std::map<std::string, std::string>;

// Adds the pairs of the text to the table. A name already in the table keeps its address; a
// last token without a partner is ignored. A pair whose address would not fit the lookup's
// buffer (name_service::address_size with its terminator) is left out, as if it were not there:
// the component copies an address into a buffer of that size.
void parse_name_table(std::string_view text, name_table_t& table);

// Every entry in name order as "name address\r\n", however long the table is.
std::string compose_name_table(const name_table_t& table);

}  // namespace utility
