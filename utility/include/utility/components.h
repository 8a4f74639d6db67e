#pragma once
// What the seven component types of the utility plug-in share. Each type has a header of its own
// in this folder with its uid, its slots (named with their signatures), its records and the sizes
// of its buffers; a host includes those, links nexa, and loads the plug-in by name
// (_bio_load_lib_("utility.dll"), or a list file beside the program naming it).
//
// Tables: a type's self table has the slot_count slots of its header, directly followed by nexa's
// base-object table (create, retain, release). Slots are called through the slot ids of the
// header (holder.call(utility::playback::open, ...)), never by number: a slot id carries its
// signature, so the compiler converts the arguments to the slot's own parameter types, and the
// plug-in fills its tables through the same ids.
//
// Failures: no exception leaves a slot. A slot that meets a failure it has no status for (memory
// or a thread that cannot be had) answers the failure value its header states for it.
//
// Callbacks (the one rule for every callback_m* parameter of the seven types): a component that
// keeps a callback holds a reference of its own, and the reference the caller had stays the
// caller's to release. The one exception, kept because existing callers hand over a new callback
// and never release it, is playback's set_callback, which takes over the caller's reference. Each
// callback parameter's slot id says which (handover below), and pass_callback hands a callback
// to either kind the same way, so callers need not remember the exception.
#include <cstddef>
#include <cstdint>

#include <nexa/callback.h>
#include <nexa/type_tables.h>

namespace utility {

// The results of the operations that return a status. Boolean operations return one byte
// (1 yes, 0 no) instead.
namespace status {
inline constexpr std::int32_t ok = 0;
// No open file, already open, implementation missing or not creatable.
inline constexpr std::int32_t not_ready = 0x20B00001;
// Bad argument or rejected input.
inline constexpr std::int32_t bad_argument = 0x20B00002;
inline constexpr std::int32_t not_a_recording = 0x20B00003;
// The file cannot be opened (readers), or the recorder is not open.
inline constexpr std::int32_t cannot_open = 0x20B00004;
// A header, magic or index read came short.
inline constexpr std::int32_t short_read = 0x20B00005;
inline constexpr std::int32_t cannot_create = 0x20B0000B;
inline constexpr std::int32_t started_twice = 0x20B00010;
// No answer to the heartbeat (reported through the push service's callback).
inline constexpr std::int32_t no_heartbeat = 0x20B00011;
}  // namespace status

// The two free texts of a recording's header: this many bytes each, with no terminator when the
// text fills the field.
inline constexpr std::size_t header_text_size = 68;

// What a slot does with the reference of a callback handed to it.
enum class handover_t {
  retains,  // adds a reference of its own; the caller still releases the one it had
  adopts,   // takes over the caller's reference; the caller must not release it
};

// A slot with a callback parameter: its slot id and what it does with the callback's reference.
template <std::size_t K, class Signature, handover_t Handover>
struct callback_slot_id_t : nexa::slot_id_t<K, Signature> {
  static constexpr handover_t handover = Handover;
};

// The caller's side: the callback to give to a parameter of the given kind such that the caller's
// own reference stays the caller's in both cases (an adopting slot gets a reference added for
// it to take).
template <std::size_t K, class Signature, handover_t Handover>
callback_m* pass_callback(callback_slot_id_t<K, Signature, Handover>, callback_m* callback) {
  if constexpr (Handover == handover_t::adopts) {
    if (callback) callback_retain(callback);
  }
  return callback;
}

// The component's side: a reference the component owns, whichever the kind of the parameter.
template <handover_t Handover>
callback_m* keep_callback(callback_m* handed) {
  if constexpr (Handover == handover_t::retains) {
    if (handed) callback_retain(handed);
  }
  return handed;
}

}  // namespace utility
