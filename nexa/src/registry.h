#pragma once
// The process-wide map of registered types and the bindings that wait for a type.
//
// Lookups take no lock: every registration publishes a new snapshot of the map (an open
// addressing hash table over the uids' compared parts), and snapshots are never freed, so a
// reader keeps using the one it loaded. Registrations and
// bindings are serialised by one mutex, which is never held while calling out of the registry
// (a library's static initialisers may register types while another thread looks them up).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nexa/bio.h"

namespace nexa {

class Registry {
 public:
  static Registry& instance();

  vtbl_m* find(const char* uid) const;
  // The registered table, or null after leaving a binding that the registration will fill.
  vtbl_m* find_or_bind(const char* uid, vtbl_m** variable);
  // Ignored when the uid is registered already: the first registration wins.
  void add(vtbl_m* self);

 private:
  struct Entry {
    const char* tail;  // the compared part of the uid
    std::size_t length;
    std::uint64_t hash;
    vtbl_m* self;
  };
  struct Snapshot {
    std::vector<Entry> entries;  // in registration order
    std::vector<Entry> slots;    // a power of two, at most half full; empty slots have no tail
  };
  struct Binding {
    std::string tail;
    vtbl_m** variable;
  };

  static std::uint64_t hash_of(const char* tail, std::size_t length);
  static vtbl_m* lookup(const Snapshot* snapshot, const char* tail);
  static void place(std::vector<Entry>& slots, const Entry& entry);

  std::mutex mutex_;
  std::atomic<const Snapshot*> current_{nullptr};
  std::vector<std::unique_ptr<Snapshot>> snapshots_;
  std::vector<Binding> bindings_;
};

}  // namespace nexa
