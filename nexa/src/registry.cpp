/*
 * Keeps the process-wide map from uid tails to registered tables, and the C entry points that use
 * it. Each add copies the previous snapshot's entries, builds a fresh open-addressing table and
 * publishes it with a release store. Snapshots are never freed, so find reads the current one
 * without the mutex. find_or_bind and add share the mutex, so a binding is either answered at once
 * or filled by the later add of the same tail.
 */
#include "nexa/src/registry.h"

#include <cstring>

#include "nexa/src/uid_tail.h"

namespace nexa {

namespace {

// A release store through atomic_ref, to pair with an acquire load of the same variable.
void publish_to(vtbl_m** variable, vtbl_m* table) {
  std::atomic_ref<vtbl_m*>(*variable).store(table, std::memory_order_release);
}

std::uint64_t load_bytes(const char* at, std::size_t count) {
  std::uint64_t value = 0;
  std::memcpy(&value, at, count);
  return value;
}

}  // namespace

Registry& Registry::instance() {
  // Never destroyed: types are looked up until the very end of the process.
  static Registry* registry = new Registry;
  return *registry;
}

// Uids share their first parts ("impl.nexa." ...) and differ near the end, so the length and
// the first and last eight bytes tell them apart well enough; equal hashes are compared whole.
std::uint64_t Registry::hash_of(const char* tail, std::size_t length) {
  // A tail shorter than eight bytes is loaded whole into both words: a 5-byte tail reads bytes
  // 0..4 twice, while a 20-byte tail reads bytes 0..7 and 12..19.
  const std::size_t head = length < 8 ? length : 8;
  const std::uint64_t first = load_bytes(tail, head);
  const std::uint64_t last = load_bytes(tail + (length - head), head);
  std::uint64_t hash = (first * 0x9E3779B97F4A7C15ull) ^ (last + length);
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 32);
}

void Registry::place(std::vector<Entry>& slots, const Entry& entry) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = static_cast<std::size_t>(entry.hash) & mask;
  while (slots[at].tail) at = (at + 1) & mask;
  slots[at] = entry;
}

vtbl_m* Registry::lookup(const Snapshot* snapshot, const char* tail) {
  if (!snapshot) return nullptr;
  const std::size_t length = std::strlen(tail);
  const std::uint64_t hash = hash_of(tail, length);
  const std::size_t mask = snapshot->slots.size() - 1;
  // Probing stops at the first empty slot, which always exists because slots are at most half
  // full.
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Entry& entry = snapshot->slots[at];
    if (!entry.tail) return nullptr;
    if (entry.hash == hash && entry.length == length &&
        std::memcmp(entry.tail, tail, length) == 0) {
      return entry.self;
    }
  }
}

vtbl_m* Registry::find(const char* uid) const {
  return lookup(current_.load(std::memory_order_acquire), uid_tail(uid));
}

vtbl_m* Registry::find_or_bind(const char* uid, vtbl_m** variable) {
  const char* tail = uid_tail(uid);
  std::lock_guard lock(mutex_);
  // Looked up again under the mutex, so an add running now is either seen here or finds the
  // binding afterwards.
  if (vtbl_m* found = lookup(current_.load(std::memory_order_relaxed), tail)) return found;
  if (variable) {
    // The variable holds null from here until add fills it.
    publish_to(variable, nullptr);
    bindings_.push_back(Binding{tail, variable});
  }
  return nullptr;
}

void Registry::add(vtbl_m* self) {
  if (!self || !self->uid) return;
  const char* tail = uid_tail(self->uid);
  std::lock_guard lock(mutex_);
  const Snapshot* old = current_.load(std::memory_order_relaxed);
  // The first registration of a tail wins; later ones change nothing and fill no bindings.
  if (lookup(old, tail)) return;

  auto next = std::make_unique<Snapshot>();
  if (old) next->entries = old->entries;
  const std::size_t length = std::strlen(tail);
  // The entry points into self->uid rather than copying it, so that text must stay valid while the
  // registry is used.
  next->entries.push_back(Entry{tail, length, hash_of(tail, length), self});
  std::size_t capacity = 8;
  while (capacity < 2 * next->entries.size()) capacity *= 2;
  next->slots.resize(capacity, Entry{nullptr, 0, 0, nullptr});
  for (const Entry& entry : next->entries) place(next->slots, entry);
  current_.store(next.get(), std::memory_order_release);
  snapshots_.push_back(std::move(next));

  // Served in the order the bindings were made.
  std::erase_if(bindings_, [&](const Binding& binding) {
    // binding.tail is a std::string, so this compares text, not addresses.
    if (binding.tail != tail) return false;
    publish_to(binding.variable, self);
    return true;
  });
}

}  // namespace nexa

void _bio_append_vtbl_(vtbl_m* head, vtbl_m* table) {
  table->head = head;
  // A head table only records itself as head; other tables are linked after the last one in the
  // chain.
  if (table == head) return;
  vtbl_m* last = head;
  while (last->next) last = last->next;
  last->next = table;
}

void _bio_register_type_(vtbl_m* self) { nexa::Registry::instance().add(self); }

vtbl_m* _bio_query_type_(const char* uid) { return nexa::Registry::instance().find(uid); }

vtbl_m* _bio_query_type_ex_(const char* uid, vtbl_m** variable) {
  return nexa::Registry::instance().find_or_bind(uid, variable);
}

vtbl_m* _bio_query_vtbl_(vtbl_m* table, const char* uid) {
  if (!table) return nullptr;
  // The walk starts at head, so any table of a chain finds its siblings by uid tail.
  for (vtbl_m* at = table->head; at; at = at->next) {
    if (_bio_comp_uid_(at->uid, uid) == 0) return at;
  }
  return nullptr;
}

bio_i _bio_create_by_uid_(const char* uid) {
  vtbl_m* self = _bio_query_type_(uid);
  // No type gives both parts null; a type without an object table gives the table with a null
  // object.
  if (!self) return bio_i{nullptr, nullptr};
  vtbl_m* object = _bio_query_vtbl_(self, NEXA_OBJECT_UID);
  if (!object) return bio_i{self, nullptr};
  const auto create = reinterpret_cast<void* (*)()>(
      *reinterpret_cast<vtbl_slot_f*>(reinterpret_cast<char*>(object) + sizeof(vtbl_m)));
  return bio_i{self, create ? create() : nullptr};
}
