#pragma once
// "uid.impl.utility.domain_name_service": names and their addresses from a table file. Every
// object of the type works on the process's one table. The operations report nothing; a failure
// inside is dropped.
//
// The table file: tokens separated by runs of spaces, carriage returns and line feeds, read in
// pairs (name, then address). The first address of a name wins; a pair whose address is longer
// than address_size - 1 bytes is left out of the table.
#include <cstddef>
#include <cstdint>

#include <nexa/object_holder.h>
#include <nexa/type_binding.h>

#include "utility/components.h"

namespace utility::name_service {

inline constexpr char uid[] = "uid.impl.utility.domain_name_service";
inline constexpr std::size_t slot_count = 4;

// lookup's buffer: the longest address the table holds (an IPv6 text with an IPv4 tail) and its
// terminator.
inline constexpr std::size_t address_size = 46;

// open(object, reserved, path): loads the table file (when given) and starts the service; does
// nothing while open.
inline constexpr nexa::slot_id_t<0, void(void*, std::int32_t, const char*)> open{};
// request(object, name): queues the name; lookups answer from the table only.
inline constexpr nexa::slot_id_t<1, void(void*, const char*)> request{};
// lookup(object, name, buffer): writes the name's address into buffer (address_size bytes),
// NUL-terminated; the first four bytes are zero when the name is not in the table.
inline constexpr nexa::slot_id_t<2, void(void*, const char*, char*)> lookup{};
// stop(object): ends the service and writes the table back to the file of the last open.
inline constexpr nexa::slot_id_t<3, void(void*)> stop{};

inline nexa::type_binding_t binding{uid};
using holder_t = nexa::object_holder_t<binding, slot_count>;

}  // namespace utility::name_service
