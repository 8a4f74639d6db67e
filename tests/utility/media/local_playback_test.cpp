#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nexa/callback.h>
#include <nexa/memory.h>

#include "tests/utility/media/playback_client.h"
#include "tests/utility/media/recording_fixture.h"
#include "utility/status_codes.h"

namespace {

using namespace utilitytest;
using namespace std::chrono_literals;
namespace status = utility::status;

std::vector<std::uint64_t> times_of(const std::vector<logged_frame_t>& frames) {
  std::vector<std::uint64_t> times;
  for (const auto& frame : frames) times.push_back(frame.time);
  return times;
}

std::vector<int> displays_of(const std::vector<logged_frame_t>& frames) {
  std::vector<int> displays;
  for (const auto& frame : frames) displays.push_back(frame.display);
  return displays;
}

// Pulls every frame; payloads are checked against the fixture and freed.
struct pulled_t {
  std::int32_t type;
  std::uint64_t time;
  bool operator==(const pulled_t&) const = default;
};

std::vector<pulled_t> pull_all(player_t& player, std::size_t limit = 10000) {
  std::vector<pulled_t> pulled;
  playback_frame_info_ record{};
  while (pulled.size() < limit && player.read_frame(&record)) {
    pulled.push_back({record.type, record.time});
    mem_free(record.data);
  }
  return pulled;
}

class LocalPlayback : public testing::Test {
 protected:
  RecordingFolder folder_;
};

TEST_F(LocalPlayback, OpenReportsTheRecordingAndTakesNullResultPointers) {
  RecordingSpec plan = plan_of(2, frames_of({1, 0, 0}));
  for (int k = 0; k < 7; ++k) plan.stream_params[k] = 100 + static_cast<std::uint32_t>(k);
  plan.text_1 = "second";
  plan.text_2 = std::string(68, 'f');
  const std::string path = folder_.write(plan);
  player_t player;
  opened_file_t file;
  ASSERT_EQ(player.open(path, kPull, &file), status::ok);
  EXPECT_EQ(file.version, 2);
  EXPECT_EQ(file.reserved, 0);
  EXPECT_EQ(file.duration, 120u);
  const std::int32_t values[7] = {100, 102, 103, 101, 104, 105, 106};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(file.values[k], values[k]);
  EXPECT_EQ(std::string(file.text1, 68), plan.text_2);
  EXPECT_STREQ(file.text2, "second");
  EXPECT_EQ(player.close(), status::ok);
  // Every result pointer may be null.
  EXPECT_EQ(nexa::slot<std::int32_t (*)(void*, const char*, void*, void*, void*, void*, void*,
                                        void*, void*, void*, void*, void*, void*, void*,
                                        std::int32_t)>(_bio_query_type_(kPlaybackUid), 0)(
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr, nullptr, kPull),
            status::not_ready);
}

struct OpenErrorCase {
  const char* name;
  int what;  // 0 null path, 1 missing file, 2 not a recording, 3 unknown mode
  std::int32_t status;
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

class OpenError : public testing::TestWithParam<OpenErrorCase> {};

TEST_P(OpenError, LeavesTheObjectClosedWithTheReason) {
  RecordingFolder folder;
  const std::string good = folder.write(plan_of(3, frames_of({1, 0})), "good.rkv");
  const std::string bad = folder.write(Bytes(300, 'x'), "bad.rkv");
  player_t player;
  std::int32_t result = 0;
  switch (GetParam().what) {
    case 0: result = player.open_text(nullptr, kPull); break;
    case 1: result = player.open(narrow_path(folder.path("missing.rkv")), kPull); break;
    case 2: result = player.open(bad, kThread); break;
    default: result = player.open(good, 3); break;
  }
  EXPECT_EQ(result, GetParam().status);
  EXPECT_EQ(player.close(), status::not_ready);
  // Still usable afterwards.
  EXPECT_EQ(player.open(good, kPull), status::ok);
  EXPECT_EQ(player.close(), status::ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenError,
    testing::Values(OpenErrorCase{"NullPath", 0, status::bad_argument},
                    OpenErrorCase{"MissingFile", 1, status::cannot_open},
                    OpenErrorCase{"NotARecording", 2, status::not_a_recording},
                    OpenErrorCase{"UnknownMode", 3, status::bad_argument}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LocalPlayback, WithoutAnOpenFileEverySlotGivesItsPlainAnswer) {
  player_t player;
  EXPECT_EQ(player.close(), status::not_ready);
  playback_frame_info_ record{};
  EXPECT_FALSE(player.read_frame(&record));
  EXPECT_FALSE(player.play());
  EXPECT_FALSE(player.stop());
  EXPECT_FALSE(player.pause());
  EXPECT_FALSE(player.resume());
  EXPECT_EQ(player.get_speed(), 0);
  EXPECT_EQ(player.get_progress(), 0.0);
  player.set_speed(3);
  player.seek(50);
  player.step(1);
  player.step(0);
  // The reference handed to set_callback is dropped.
  callback_m* callback = callback_create();
  callback_retain(callback);
  player.set_callback(callback);
  EXPECT_EQ(callback_release(callback), 0);
}

TEST_F(LocalPlayback, OpenOnAnOpenObjectIsRefusedAndTheFirstOneGoesOn) {
  const std::string path = folder_.write(plan_of(2, frames_of({1, 0, 0, 0})));
  player_t player;
  ASSERT_EQ(player.open(path, kPull), status::ok);
  playback_frame_info_ record{};
  ASSERT_TRUE(player.read_frame(&record));
  mem_free(record.data);
  EXPECT_EQ(player.open(path, kThread), status::not_ready);
  EXPECT_EQ(pull_all(player).size(), 3u);
  EXPECT_EQ(player.get_speed(), 0);  // still the pull-mode player
  EXPECT_EQ(player.close(), status::ok);
}

// Pull mode hands frames out by time; on equal times the video frame first.
TEST_F(LocalPlayback, PullModeOrdersByTimeWithVideoFirstOnEqualTimes) {
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    std::vector<FrameSpec> frames = frames_of({1, 5, 0, 6, 0, 5, 0});
    const std::uint64_t times[] = {1000, 1000, 1100, 1050, 1200, 1100, 1300};
    for (std::size_t k = 0; k < frames.size(); ++k) {
      frames[k].timestamp = version == 3 ? times[k] - 1000 : times[k];
    }
    RecordingFolder folder;
    player_t player;
    opened_file_t file;
    ASSERT_EQ(player.open(folder.write(plan_of(version, frames)), kPull, &file), status::ok);
    const std::int32_t audio = version == 3 ? 2 : 5;
    const std::int32_t other = version == 3 ? 2 : 6;
    const std::vector<pulled_t> expected = {{1, 0},      {audio, 0}, {other, 50}, {0, 100},
                                            {audio, 100}, {0, 200},   {0, 300}};
    EXPECT_EQ(pull_all(player), expected);
    EXPECT_NEAR(player.get_progress(), 300.0 * 100 / static_cast<double>(file.duration), 1e-9);
    playback_frame_info_ record{};
    EXPECT_FALSE(player.read_frame(&record));
    EXPECT_EQ(player.close(), status::ok);
  }
}

// Each player has its own queues and end mark.
TEST_F(LocalPlayback, TwoPullModePlayersSideBySideSeeOnlyTheirOwnFrames) {
  auto first = frames_of(std::vector<std::uint32_t>(60, 0), 40);
  auto second = frames_of(std::vector<std::uint32_t>(45, 0), 40);
  for (auto& frame : second) frame.payload[4] = 0xEE;
  const std::string a = folder_.write(plan_of(2, first), "a.rkv");
  const std::string b = folder_.write(plan_of(2, second), "b.rkv");
  player_t one, two;
  ASSERT_EQ(one.open(a, kPull), status::ok);
  ASSERT_EQ(two.open(b, kPull), status::ok);
  std::size_t from_one = 0, from_two = 0;
  bool one_more = true, two_more = true;
  for (int round = 0; round < 200 && (one_more || two_more); ++round) {
    playback_frame_info_ record{};
    if (one_more && (one_more = one.read_frame(&record))) {
      EXPECT_EQ(record.time, from_one * 40);
      EXPECT_NE(record.data[4], 0xEE);
      ++from_one;
      mem_free(record.data);
    }
    if (two_more && (two_more = two.read_frame(&record))) {
      EXPECT_EQ(record.time, from_two * 40);
      EXPECT_EQ(record.data[4], 0xEE);
      ++from_two;
      mem_free(record.data);
    }
  }
  EXPECT_EQ(from_one, 60u);
  EXPECT_EQ(from_two, 45u);
  // The first player's end does not end the second's reading after a seek.
  two.seek(0);
  EXPECT_EQ(pull_all(two).size(), 44u);  // seek(0) stands after the first frame
  EXPECT_EQ(one.close(), status::ok);
  EXPECT_EQ(two.close(), status::ok);
}

class ThreadMode : public LocalPlayback {
 protected:
  void start(const RecordingSpec& plan) {
    ASSERT_EQ(player_.open(folder_.write(plan), kThread), status::ok);
    player_.set_callback(log_.callback());
  }
  void TearDown() override { EXPECT_EQ(player_.close(), status::ok); }

  frame_log_t log_;
  player_t player_;
};

TEST_F(ThreadMode, DeliversNothingUntilPlayThenEveryFrameAndOneEndRecord) {
  auto frames = frames_of({1, 0, 5, 0, 9, 0});
  for (auto& frame : frames) frame.timestamp += 7000;
  start(plan_of(2, frames));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log_.size(), 0u);
  EXPECT_EQ(player_.get_speed(), 1);
  player_.set_speed(0);
  EXPECT_TRUE(player_.play());
  ASSERT_TRUE(log_.wait_for(6));
  std::this_thread::sleep_for(50ms);
  auto got = log_.frames();
  ASSERT_EQ(got.size(), 6u) << "type 9 is skipped, then one end record";
  EXPECT_EQ(times_of(got), (std::vector<std::uint64_t>{0, 40, 80, 120, 200, 0}));
  EXPECT_EQ(got[2].type, 5);
  EXPECT_EQ(got[3].payload, std::vector<std::uint8_t>(frames[3].payload));
  EXPECT_TRUE(is_end_record(got[5]));
  // Paused at the end: play again gives another end record and nothing else.
  EXPECT_TRUE(player_.play());
  ASSERT_TRUE(log_.wait_for(7));
  std::this_thread::sleep_for(50ms);
  got = log_.frames();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_TRUE(is_end_record(got[6]));
}

// How far apart video frames arrive, by speed. Each gap is a wait plus the time the thread
// takes to get going again, which a busy machine stretches now and then: the median gap is
// compared, never much shorter than asked and at most a little longer.
struct PaceCase {
  const char* name;
  std::int32_t speed;
  std::vector<std::uint64_t> times;
  double expected_gap_ms;  // median
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class Pacing : public ThreadMode, public testing::WithParamInterface<PaceCase> {};

TEST_P(Pacing, SpacesVideoFramesByTheirTimesAndTheSpeed) {
  const PaceCase& c = GetParam();
  auto frames = frames_of(std::vector<std::uint32_t>(c.times.size(), 0));
  for (std::size_t k = 0; k < frames.size(); ++k) frames[k].timestamp = c.times[k];
  frames[0].frame_type = 1;
  start(plan_of(2, frames));
  player_.set_speed(c.speed);
  EXPECT_EQ(player_.get_speed(), c.speed);
  player_.play();
  ASSERT_TRUE(log_.wait_for(frames.size() + 1));
  const auto got = log_.frames();
  std::vector<double> gaps;
  for (std::size_t k = 1; k < frames.size(); ++k) {
    gaps.push_back(std::chrono::duration<double, std::milli>(got[k].arrival - got[k - 1].arrival)
                       .count());
  }
  std::sort(gaps.begin(), gaps.end());
  const double median = gaps[gaps.size() / 2];
  EXPECT_GE(median, c.expected_gap_ms * 0.9 - 2);
  EXPECT_LE(median, c.expected_gap_ms + 40);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, Pacing,
    testing::Values(PaceCase{"Speed1", 1, {0, 100, 200, 300, 400, 500}, 100},
                    PaceCase{"Speed2", 2, {0, 100, 200, 300, 400, 500}, 50},
                    PaceCase{"SpeedMinus2", -2, {0, 100, 200, 300, 400, 500}, 200},
                    PaceCase{"Speed0", 0, {0, 400, 800, 1200, 1600, 2000}, 0},
                    // A gap above one second is not waited for; the others are.
                    PaceCase{"GapsOver1sNotWaitedFor", 1, {0, 5000, 10000, 15000, 15060}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ThreadMode, SeekZeroRestartsAfterTheFirstFrameAndStopResetsProgress) {
  start(plan_of(3, frames_of({0, 1, 1, 0, 1, 1})));
  player_.set_speed(0);
  player_.seek(0);
  EXPECT_EQ(player_.get_progress(), 0.0);
  player_.play();
  ASSERT_TRUE(log_.wait_for(6));
  EXPECT_EQ(log_.frames()[0].time, 40u);
  EXPECT_GT(player_.get_progress(), 0.0);
  player_.seek(150);  // ignored
  EXPECT_NEAR(player_.get_progress(), 200.0 * 100 / 240, 1e-9);
  EXPECT_TRUE(player_.stop());
  EXPECT_EQ(player_.get_progress(), 0.0);
  EXPECT_EQ(player_.get_speed(), 1);
}

// A 12 s version 3 recording with a video frame every 40 ms, key frames (type 1) every 2 s.
// The index holds an entry every 3 s; the seek goes on from it to the target.
TEST_F(ThreadMode, SeekGoesForwardFromTheIndexEntryToAKeyFrame) {
  std::vector<std::uint32_t> types;
  for (int k = 0; k < 300; ++k) types.push_back(k % 50 == 0 ? 1 : 0);
  start(plan_of(3, frames_of(types)));
  struct { double percent; double reached_ms; } cases[] = {
      {50, 6000},    // the entry's frame is the target
      {25, 3000},    // likewise
      {30, 4000},    // 3600: on from the entry at 3000 to the key frame at 4000
      {100, 10000},  // the last entry (9000), on to the last key frame
      {0, 0}};
  for (const auto& c : cases) {
    player_.seek(c.percent);
    EXPECT_NEAR(player_.get_progress(), c.reached_ms * 100 / 12000, 1e-9) << c.percent;
  }
}

// When the index entry's frame lies after the target, the seek reads back to the target and
// then on to a key frame, unless it stopped on one.
TEST_F(LocalPlayback, SeekReadsBackFromAnEntryPastTheTarget) {
  for (std::uint32_t type_at_2900 : {1u, 0u}) {
    SCOPED_TRACE(type_at_2900);
    auto frames = frames_of({1, 0, 0, type_at_2900, 0, 0, 1});
    const std::uint64_t times[] = {0, 1000, 2000, 2900, 3100, 4000, 5000};
    for (std::size_t k = 0; k < frames.size(); ++k) frames[k].timestamp = times[k];
    RecordingSpec plan = plan_of(3, frames);
    plan.end_ms = plan.start_ms + 6000;
    RecordingFolder folder;
    player_t player;
    ASSERT_EQ(player.open(folder.write(plan), kPull), status::ok);
    player.seek(3050.0 * 100 / 6000);  // the entry for 3000 ms is the frame at 3100
    const double reached = type_at_2900 == 1 ? 2900 : 5000;
    EXPECT_NEAR(player.get_progress(), reached * 100 / 6000, 1e-9);
    EXPECT_EQ(player.close(), status::ok);
  }
}

// Forward steps deliver the frames up to the next type 0 frame; backward steps a run from a
// key frame (type 1) on, served again from the list while it holds more than three frames.
TEST_F(ThreadMode, StepsForwardAndBack) {
  //                      0  1  2  3  4  5  6  7  8  9 10 11 12
  start(plan_of(2, frames_of({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0})));
  const auto step = [&](std::int32_t direction) {
    log_.clear();
    player_.step(direction);
    return log_.frames();
  };
  const auto first = step(0);
  EXPECT_EQ(times_of(first), (std::vector<std::uint64_t>{0, 40}));
  EXPECT_EQ(displays_of(first), (std::vector<int>{0, 1}));
  for (int k = 2; k <= 11; ++k) {
    const auto single = step(0);
    const std::vector<std::uint64_t> expected =
        k == 6 ? std::vector<std::uint64_t>{240, 280} : std::vector<std::uint64_t>{k * 40u};
    EXPECT_EQ(times_of(single), expected);
    EXPECT_EQ(single.back().display, 1);
    if (k == 6) k = 7;
  }
  EXPECT_NEAR(player_.get_progress(), 440.0 * 100 / 520, 1e-9);

  const auto back = step(1);
  EXPECT_EQ(times_of(back), (std::vector<std::uint64_t>{240, 280, 320, 360, 400, 440}));
  EXPECT_EQ(displays_of(back), (std::vector<int>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(back[1].payload, std::vector<std::uint8_t>(rkvtools::make_payload(69, 7)));
  const auto again = step(1);
  EXPECT_EQ(times_of(again), (std::vector<std::uint64_t>{240, 280, 320, 360, 400}));
  EXPECT_EQ(displays_of(again), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_EQ(times_of(step(1)), (std::vector<std::uint64_t>{240, 280, 320, 360}));
  // Four frames in the list: the next step back reads from the file.
  const auto from_file = step(1);
  EXPECT_EQ(times_of(from_file), (std::vector<std::uint64_t>{0, 40, 80, 120, 160}));
  EXPECT_EQ(displays_of(from_file), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_NEAR(player_.get_progress(), 160.0 * 100 / 520, 1e-9);
}

TEST_F(LocalPlayback, PullModeIgnoresThreadControls) {
  const std::string path = folder_.write(plan_of(2, frames_of({1, 0, 0})));
  player_t player;
  ASSERT_EQ(player.open(path, kPull), status::ok);
  frame_log_t log;
  player.set_callback(log.callback());
  EXPECT_TRUE(player.play());
  player.step(0);
  player.set_speed(4);
  EXPECT_EQ(player.get_speed(), 0);
  EXPECT_EQ(pull_all(player).size(), 3u);
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(player.close(), status::ok);
}

// A callback bound to a strand runs later on that strand: what it receives must still be
// there then, although the component frees its own frame at once.
TEST_F(LocalPlayback, StrandCallbackGetsACopyThatOutlivesTheDelivery) {
  const auto frames = frames_of({1, 0, 0, 0, 0, 0, 0, 0}, 40, {5000});
  const std::string path = folder_.write(plan_of(3, frames));
  frame_log_t log;
  const bio_i strand = _bio_create_by_uid_("uid.impl.nexa.strand");
  ASSERT_NE(strand.obj, nullptr);
  {
    player_t player;
    ASSERT_EQ(player.open(path, kThread), status::ok);
    callback_m* callback = log.callback();
    callback_set_strand(callback, strand.obj);
    player.set_callback(callback);
    player.set_speed(0);
    player.play();
    ASSERT_TRUE(log.wait_for(frames.size() + 1));
    EXPECT_EQ(player.close(), status::ok);
  }
  const auto got = log.frames();
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(got[k].payload, frames[k].payload) << k;
  }
  EXPECT_TRUE(is_end_record(got[frames.size()]));
  nexa::slot<nexa::count_slot_f>(nexa::object_table_after(strand.vtbl, 3), 2)(strand.obj);
}

TEST_F(LocalPlayback, ReleasingAnOpenPlayerClosesIt) {
  const std::string path = folder_.write(plan_of(2, frames_of(std::vector<std::uint32_t>(50, 0))));
  frame_log_t log;
  player_t player;
  ASSERT_EQ(player.open(path, kThread), status::ok);
  player.set_callback(log.callback());
  player.play();
  ASSERT_TRUE(log.wait_for(2));
  EXPECT_EQ(player.release(), 0);
  const std::size_t seen = log.size();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log.size(), seen);
}

}  // namespace
