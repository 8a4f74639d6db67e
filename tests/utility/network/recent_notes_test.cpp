// The answer relay's memory of answers and ids seen lately.
#include <gtest/gtest.h>

#include <chrono>

#include "utility/network/recent_notes.h"

namespace {

using utility::recent_notes_t;
using namespace std::chrono_literals;

// A fixed starting point shared by these tests; every note sits at a millisecond offset from it,
// so each check compares exact times.
const recent_notes_t::clock::time_point t0{std::chrono::seconds(1000)};

TEST(RecentNotes, AKeyIsSeenSinceItsLatestNoteAndRelayedNotesAreToldApart) {
  recent_notes_t notes(8);
  notes.note(1, false, t0);
  notes.note(1, true, t0 + 10ms);
  notes.note(1, false, t0 + 50ms);
  notes.note(2, false, t0 + 60ms);
  // seen_since counts a note made exactly at its bound: key 1's latest note is at 50 ms, so 50 ms
  // passes and 51 ms fails.
  EXPECT_TRUE(notes.seen_since(1, t0 + 50ms, false));
  EXPECT_FALSE(notes.seen_since(1, t0 + 51ms, false));
  EXPECT_TRUE(notes.seen_since(1, t0 + 10ms, true)) << "the relayed note of 10 ms";
  EXPECT_FALSE(notes.seen_since(1, t0 + 11ms, true)) << "the later notes were not relayed";
  // With the relayed flag set, only relayed notes count, and key 2 was never noted as relayed.
  EXPECT_FALSE(notes.seen_since(2, t0, true));
  EXPECT_FALSE(notes.seen_since(3, t0, false));
  EXPECT_TRUE(notes.contains(2));
  EXPECT_FALSE(notes.contains(3));
}

TEST(RecentNotes, ForgettingDropsAKeyOnlyWithItsLastNote) {
  recent_notes_t notes(8);
  notes.note(1, true, t0);
  notes.note(2, false, t0 + 10ms);
  notes.note(1, false, t0 + 20ms);
  // This drops the notes of t0 and 10 ms; key 1 survives by its note of 20 ms while key 2 had no
  // other.
  notes.forget_before(t0 + 15ms);
  EXPECT_TRUE(notes.contains(1)) << "its note of 20 ms is kept";
  EXPECT_FALSE(notes.contains(2));
  EXPECT_TRUE(notes.seen_since(1, t0 + 20ms, false));
  notes.forget_before(t0 + 21ms);
  EXPECT_FALSE(notes.contains(1));
  EXPECT_FALSE(notes.seen_since(1, t0, false));
}

TEST(RecentNotes, AtMostTheGivenNumberOfNotesIsKept) {
  recent_notes_t notes(3);
  for (std::size_t key = 1; key <= 5; ++key) {
    notes.note(key, false, t0 + std::chrono::milliseconds(static_cast<long>(key)));
  }
  EXPECT_FALSE(notes.contains(1));
  EXPECT_FALSE(notes.contains(2));
  for (std::size_t key = 3; key <= 5; ++key) EXPECT_TRUE(notes.contains(key)) << key;
  // A key noted again is kept by its newer note when its older one goes.
  notes.note(3, false, t0 + 6ms);
  // Tracing the limit of 3: the note of 3 at 6 ms pushes out 3's note of 3 ms, leaving 4, 5 and 3;
  // the note of 6 then pushes out 4, the oldest left.
  notes.note(6, false, t0 + 7ms);
  EXPECT_TRUE(notes.contains(3));
  EXPECT_FALSE(notes.contains(4));
}

}  // namespace
