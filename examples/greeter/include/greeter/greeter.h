#pragma once
// The contract of the type "uid.impl.greeter.greeter", for the library and its callers.
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/type_tables.h>

#define GREETER_UID "uid.impl.greeter.greeter"

namespace greeter {

inline constexpr std::size_t self_slots = 1;

// greet(object, name, reply): composes "hello, NAME" and hands it to reply, whose call function
// is (void* extra, const char* text). The reply runs by the invoke rule: on the strand it
// carries, or at once when it carries none.
inline constexpr nexa::slot_id_t<0, void(void*, const char*, callback_m*)> greet{};

}  // namespace greeter
