#pragma once
// Writing the name service's table file when others may write it too: the component's save
// (a new file put in the old one's place) and an add of one pair at the end (utility-cli).
// Writers take a lock on the table file itself, so they follow one another; a file once set up
// by its user keeps what the user made of it: a link stays a link (the file it points to is the
// one written), the permission bits stay, and no name beside it that someone else may have
// planted (a temporary file, a link) is followed or reused.
#include <chrono>
#include <string>

#include "platform/files.h"
#include "utility/formats/name_table.h"

namespace utility {

// How long a writer waits for another one.
inline constexpr std::chrono::milliseconds kTableLockLimit{10000};

// Writes the table's pairs to the file in the saved form, together with the pairs that the file
// holds now for names the table does not know (written there meanwhile by another writer); a
// name of the table keeps the table's address. False with the reason when the file keeps its
// old content.
bool save_name_table(const platform::Path& path, const name_table_t& table, std::string& why);

// Whether the text is an IPv4 or IPv6 address, the only addresses a table holds.
bool is_table_address(const std::string& text);

enum class table_add_t { added, known, failed };

// Appends the pair as one line, in the line ends the file uses (the saved form's for a new or
// one-line file); every other byte of the file is kept. `known` (with the address the file has
// for the name in why) when the name is there already; `failed` with the reason, the file as it
// was.
table_add_t add_to_name_table(const platform::Path& path, const std::string& name,
                              const std::string& address, std::string& why);

}  // namespace utility
