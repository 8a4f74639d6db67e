#pragma once
// Notes of keys seen lately, in time order, with at most a given number kept: whether a key was
// noted since a time is one lookup, not a walk over the notes (a burst of a thousand answers
// asks it for each one).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace utility {

class recent_notes_t {
 public:
  using clock = std::chrono::steady_clock;

  explicit recent_notes_t(std::size_t most_kept) : most_kept_(most_kept) {}

  // relayed: the note came through the hub (answers), kept apart for seen_since's question.
  void note(std::size_t key, bool relayed, clock::time_point when) {
    notes_.push_back({when, key});
    seen_t& seen = index_[key];
    ++seen.notes;
    seen.last = when;
    if (relayed) seen.last_relayed = when;
    if (notes_.size() > most_kept_) drop_oldest();
  }

  // Whether the key was noted at or after `since` (through the hub only, or either way) and
  // the note is still kept.
  bool seen_since(std::size_t key, clock::time_point since, bool relayed_only) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return false;
    return (relayed_only ? it->second.last_relayed : it->second.last) >= since;
  }

  bool contains(std::size_t key) const { return index_.count(key) != 0; }

  void forget_before(clock::time_point oldest) {
    while (!notes_.empty() && notes_.front().when < oldest) drop_oldest();
  }

 private:
  struct note_t {
    clock::time_point when;
    std::size_t key;
  };
  struct seen_t {
    std::uint32_t notes = 0;
    clock::time_point last = clock::time_point::min();
    clock::time_point last_relayed = clock::time_point::min();
  };

  void drop_oldest() {
    const auto it = index_.find(notes_.front().key);
    if (it != index_.end() && --it->second.notes == 0) index_.erase(it);
    notes_.pop_front();
  }

  std::size_t most_kept_;
  std::deque<note_t> notes_;
  std::unordered_map<std::size_t, seen_t> index_;
};

}  // namespace utility
