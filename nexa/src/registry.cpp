#include "nexa/src/registry.h"

#include <algorithm>
#include <cstring>

#include "nexa/src/uid_tail.h"

namespace nexa {

namespace {

// Any strict order whose equality is the uids' equality will do for the snapshot;
// strcmp of the tails is the fastest one at hand.
bool tail_less(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

void publish_to(vtbl_m** variable, vtbl_m* table) {
  std::atomic_ref<vtbl_m*>(*variable).store(table, std::memory_order_release);
}

}  // namespace

Registry& Registry::instance() {
  // Never destroyed: types are looked up until the very end of the process.
  static Registry* registry = new Registry;
  return *registry;
}

vtbl_m* Registry::lookup(const Snapshot* snapshot, const char* tail) {
  if (!snapshot) return nullptr;
  const auto at = std::lower_bound(
      snapshot->begin(), snapshot->end(), tail,
      [](const Entry& entry, const char* key) { return tail_less(entry.tail, key); });
  if (at == snapshot->end() || std::strcmp(at->tail, tail) != 0) return nullptr;
  return at->self;
}

vtbl_m* Registry::find(const char* uid) const {
  return lookup(current_.load(std::memory_order_acquire), uid_tail(uid));
}

vtbl_m* Registry::find_or_bind(const char* uid, vtbl_m** variable) {
  const char* tail = uid_tail(uid);
  std::lock_guard lock(mutex_);
  if (vtbl_m* found = lookup(current_.load(std::memory_order_relaxed), tail)) return found;
  if (variable) {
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
  if (lookup(old, tail)) return;

  auto next = old ? std::make_unique<Snapshot>(*old) : std::make_unique<Snapshot>();
  const auto at = std::lower_bound(
      next->begin(), next->end(), tail,
      [](const Entry& entry, const char* key) { return tail_less(entry.tail, key); });
  next->insert(at, Entry{tail, self});
  current_.store(next.get(), std::memory_order_release);
  snapshots_.push_back(std::move(next));

  // Served in the order the bindings were made.
  std::erase_if(bindings_, [&](const Binding& binding) {
    if (binding.tail != tail) return false;
    publish_to(binding.variable, self);
    return true;
  });
}

}  // namespace nexa

void _bio_append_vtbl_(vtbl_m* head, vtbl_m* table) {
  table->head = head;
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
  for (vtbl_m* at = table->head; at; at = at->next) {
    if (_bio_comp_uid_(at->uid, uid) == 0) return at;
  }
  return nullptr;
}

bio_i _bio_create_by_uid_(const char* uid) {
  vtbl_m* self = _bio_query_type_(uid);
  if (!self) return bio_i{nullptr, nullptr};
  vtbl_m* object = _bio_query_vtbl_(self, NEXA_OBJECT_UID);
  if (!object) return bio_i{self, nullptr};
  const auto create = reinterpret_cast<void* (*)()>(
      *reinterpret_cast<vtbl_slot_f*>(reinterpret_cast<char*>(object) + sizeof(vtbl_m)));
  return bio_i{self, create ? create() : nullptr};
}
