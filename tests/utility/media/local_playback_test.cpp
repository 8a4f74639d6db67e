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
#include "utility/components.h"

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
  RecordingPlan plan = plan_of(2, frames_of({1, 0, 0}));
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
  EXPECT_EQ(std::string(file.text1, playback::text_size), plan.text_2);
  EXPECT_STREQ(file.text2, "second");
  EXPECT_EQ(player.close(), status::ok);
  // Every result pointer may be null.
  EXPECT_EQ(playback::open.of(_bio_query_type_(kPlaybackUid))(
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
    std::vector<FramePlan> frames = frames_of({1, 5, 0, 6, 0, 5, 0});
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
  // The first player's end does not end the second's reading after a seek, which starts over
  // at the first frame (none of these is a key picture to start from instead).
  two.seek(0);
  EXPECT_EQ(pull_all(two).size(), 45u);
  EXPECT_EQ(one.close(), status::ok);
  EXPECT_EQ(two.close(), status::ok);
}

class ThreadMode : public LocalPlayback {
 protected:
  void start(const RecordingPlan& plan) {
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

// After a seek (0 included, and stop, which seeks to 0) the first frame delivered is the key
// picture a decoder starts from, with its payload.
TEST_F(ThreadMode, SeekZeroRestartsAtTheFirstKeyFrameAndStopResetsProgress) {
  const auto frames = frames_of({1, 0, 0, 1, 0, 0});
  start(plan_of(3, frames));
  player_.set_speed(0);
  player_.seek(0);
  EXPECT_EQ(player_.get_progress(), 0.0);
  player_.play();
  ASSERT_TRUE(log_.wait_for(7));
  auto got = log_.frames();
  EXPECT_EQ(times_of(got), (std::vector<std::uint64_t>{0, 40, 80, 120, 160, 200, 0}));
  EXPECT_EQ(got[0].type, 1);
  EXPECT_EQ(got[0].payload, frames[0].payload);
  EXPECT_GT(player_.get_progress(), 0.0);
  player_.seek(150);  // ignored
  EXPECT_NEAR(player_.get_progress(), 200.0 * 100 / 240, 1e-9);
  EXPECT_TRUE(player_.stop());
  EXPECT_EQ(player_.get_progress(), 0.0);
  EXPECT_EQ(player_.get_speed(), 1);
  log_.clear();
  player_.set_speed(0);
  player_.play();
  ASSERT_TRUE(log_.wait_for(7));
  got = log_.frames();
  EXPECT_EQ(got[0].time, 0u);
  EXPECT_EQ(got[0].payload, frames[0].payload);
}

// A 12 s version 3 recording with a video frame every 40 ms, key frames (type 1) every 2 s.
// A seek lands on the last key frame at or before the target, from which playback goes on.
TEST_F(ThreadMode, SeekLandsOnTheLastKeyFrameAtOrBeforeTheTarget) {
  std::vector<std::uint32_t> types;
  for (int k = 0; k < 300; ++k) types.push_back(k % 50 == 0 ? 1 : 0);
  const auto frames = frames_of(types);
  start(plan_of(3, frames));
  player_.set_speed(0);
  struct { double percent; std::uint64_t reached_ms; } cases[] = {
      {50, 6000},    // the key frame is the target
      {25, 2000},    // 3000: the index entry, back to the key frame before it
      {30, 2000},    // 3600
      {95, 10000},   // 11400: past the last entry (9000), on to the last key frame
      {100, 10000},  // the end
      {10, 0},
      {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    std::this_thread::sleep_for(50ms);  // a frame the paused thread had in hand has come
    log_.clear();
    player_.seek(c.percent);
    EXPECT_NEAR(player_.get_progress(), static_cast<double>(c.reached_ms) * 100 / 12000, 1e-9);
    player_.play();
    ASSERT_TRUE(log_.wait_for(2));
    player_.pause();
    const auto got = log_.frames();
    EXPECT_EQ(got[0].time, c.reached_ms);
    EXPECT_EQ(got[0].type, 1);
    EXPECT_EQ(got[0].payload, frames[static_cast<std::size_t>(c.reached_ms / 40)].payload);
    EXPECT_EQ(got[1].time, c.reached_ms + 40);
  }
}

// When the index entry's frame lies after the target (a writer may point its entries anywhere
// in their interval), the seek looks back for the key frame before the target.
TEST_F(LocalPlayback, SeekLooksBackFromAnEntryPastTheTarget) {
  for (std::uint32_t type_at_2900 : {1u, 0u}) {
    SCOPED_TRACE(type_at_2900);
    auto frames = frames_of({1, 0, 0, type_at_2900, 0, 0, 1});
    const std::uint64_t times[] = {0, 1000, 2000, 2900, 3100, 4000, 5000};
    for (std::size_t k = 0; k < frames.size(); ++k) frames[k].timestamp = times[k];
    RecordingPlan plan = plan_of(3, frames);
    plan.end_ms = plan.start_ms + 6000;
    Bytes bytes = rkvtools::build_recording(plan);
    // Entry 1 (3000 ms on) points at the record of the frame at 3100.
    std::uint32_t at_3100 = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      at_3100 += static_cast<std::uint32_t>(16 + (frames[k].payload.size() + 3) / 4 * 4);
    }
    std::memcpy(bytes.data() + bytes.size() - 4 - 8 + 4, &at_3100, 4);
    RecordingFolder folder;
    player_t player;
    ASSERT_EQ(player.open(folder.write(bytes), kPull), status::ok);
    player.seek(3050.0 * 100 / 6000);
    const std::uint64_t reached = type_at_2900 == 1 ? 2900 : 0;
    EXPECT_NEAR(player.get_progress(), static_cast<double>(reached) * 100 / 6000, 1e-9);
    playback_frame_info_ record{};
    ASSERT_TRUE(player.read_frame(&record));
    EXPECT_EQ(record.time, reached);
    EXPECT_EQ(record.type, 1);
    mem_free(record.data);
    EXPECT_EQ(player.close(), status::ok);
  }
}

// An access unit whose NAL unit is an H.264 IDR slice (a key picture) or another slice: what
// versions 1 and 2 go by.
Bytes h264_unit(bool key, std::size_t length, std::uint8_t seed) {
  Bytes unit = rkvtools::make_payload(length, seed);
  unit[4] = key ? 0x65 : 0x41;
  return unit;
}

// Each step shows the picture next to the one shown last; what it delivers starts at the key
// picture that one depends on, and only its last frame is marked for display. Version 3 tells
// key pictures by type, version 2 by the access unit.
class Steps : public ThreadMode, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, Steps, testing::Values(2, 3),
                         [](const auto& param_info) { return "v" + std::to_string(param_info.param); });

TEST_P(Steps, ShowTheNextAndThePreviousPictureFromTheirKeyPicture) {
  const int version = GetParam();
  //                          0  1  2  3  4  5  6  7  8  9 10 11 12
  const std::vector<int> key = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  std::vector<FramePlan> frames;
  for (std::size_t k = 0; k < key.size(); ++k) {
    const std::uint32_t type = version == 3 ? static_cast<std::uint32_t>(key[k]) : 0u;
    frames.push_back({type, k * 40, h264_unit(key[k] != 0, 20 + k * 7, static_cast<std::uint8_t>(k)), {}});
  }
  // An audio frame between pictures is no picture to show.
  frames.insert(frames.begin() + 3, FramePlan{5, 100, rkvtools::make_payload(9, 99), {}});
  start(plan_of(version, frames));
  const auto step = [&](std::int32_t direction) {
    log_.clear();
    player_.step(direction);
    return log_.frames();
  };
  const auto run = [](std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> times;
    for (std::uint64_t t = from; t <= to; t += 40) times.push_back(t);
    return times;
  };

  // Nothing shown yet: the first forward step shows the first picture.
  for (std::uint64_t k = 0; k <= 11; ++k) {
    SCOPED_TRACE(k);
    const auto got = step(0);
    EXPECT_EQ(times_of(got), run(k < 6 ? 0 : 240, k * 40));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().display, 1);
    const std::vector<int> displays = displays_of(got);
    EXPECT_EQ(std::count(displays.begin(), displays.end(), 1), 1);
  }
  EXPECT_NEAR(player_.get_progress(), 440.0 * 100 / 520, 1e-9);

  for (std::uint64_t k = 10; k + 1 >= 1 + 3; --k) {
    SCOPED_TRACE(k);
    const auto got = step(1);
    EXPECT_EQ(times_of(got), run(k < 6 ? 0 : 240, k * 40));
    EXPECT_EQ(got.back().display, 1);
  }
  const auto back = step(1);  // from 3 to 2
  EXPECT_EQ(times_of(back), run(0, 80));
  EXPECT_EQ(displays_of(back), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(back[1].payload, h264_unit(false, 27, 1));
  EXPECT_EQ(times_of(step(0)), run(0, 120));
  EXPECT_EQ(times_of(step(1)), run(0, 80));
  EXPECT_EQ(times_of(step(1)), run(0, 40));
  EXPECT_EQ(times_of(step(1)), run(0, 0));
  EXPECT_TRUE(step(1).empty()) << "nothing before the first picture";
  EXPECT_EQ(player_.get_progress(), 0.0);

  // Playing goes on after the picture shown last.
  for (int k = 0; k < 5; ++k) step(0);  // shows 200
  log_.clear();
  player_.set_speed(0);
  player_.play();
  ASSERT_TRUE(log_.wait_for(2));
  player_.pause();
  EXPECT_EQ(log_.frames()[0].time, 240u);
}

// A version 1 recording may begin with an audio record; the times of all its frames still
// count from the first frame, so progress stays within 0 to 100 % and seeks land where asked.
TEST_F(LocalPlayback, AVersionOneRecordingThatStartsWithAudioCountsFromItsFirstFrame) {
  std::vector<FramePlan> frames{{5, 1'000'000, rkvtools::make_payload(9, 1), {}}};
  for (std::uint64_t k = 0; k < 100; ++k) {
    frames.push_back({k % 25 == 0 ? 0u : 1u, 1'000'000 + k * 40,
                      h264_unit(k % 25 == 0, 40, static_cast<std::uint8_t>(k)), {}});
  }
  RecordingPlan plan = plan_of(1, frames);
  plan.duration_seconds = 4;
  player_t player;
  ASSERT_EQ(player.open(folder_.write(plan), kPull), status::ok);
  const auto pulled = pull_all(player);
  ASSERT_EQ(pulled.size(), frames.size());
  EXPECT_EQ(pulled.front().time, 0u);
  EXPECT_EQ(pulled.back().time, 99u * 40);
  EXPECT_NEAR(player.get_progress(), 3960.0 * 100 / 4000, 1e-9);
  player.seek(60);
  EXPECT_NEAR(player.get_progress(), 2000.0 * 100 / 4000, 1e-9);
  playback_frame_info_ record{};
  ASSERT_TRUE(player.read_frame(&record));
  EXPECT_EQ(record.time, 2000u);
  mem_free(record.data);
  EXPECT_EQ(player.close(), status::ok);
}

// A client may call the player from its step callback: close is refused there (the list being
// delivered must outlive the call), seeks and steps are ignored, and all works afterwards.
TEST_F(LocalPlayback, CallsFromAStepCallbackAreRefusedAndHarmless) {
  const std::string path = folder_.write(plan_of(3, frames_of({1, 0, 0, 0, 1, 0})));
  player_t player;
  ASSERT_EQ(player.open(path, kThread), status::ok);
  std::vector<std::int32_t> closes;
  std::size_t calls = 0;
  player.set_callback(nexa::callback_t<void(playback_frame_info_*)>::bind(
                          [&](playback_frame_info_*) {
                            ++calls;
                            closes.push_back(player.close());
                            player.seek(50);
                            player.step(0);
                            player.step(1);
                          })
                          .detach());
  for (int k = 0; k < 3; ++k) player.step(0);
  EXPECT_EQ(calls, 1u + 2u + 3u);
  for (std::int32_t result : closes) EXPECT_EQ(result, status::not_ready);
  EXPECT_NEAR(player.get_progress(), 80.0 * 100 / 240, 1e-9);
  EXPECT_EQ(player.close(), status::ok);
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
// there then, although the component frees its own video frames at once. Audio payloads
// (types 5 and 6, reported as 2) are the client's to free, as without a strand.
TEST_F(LocalPlayback, StrandCallbackGetsACopyThatOutlivesTheDelivery) {
  const auto frames = frames_of({1, 0, 5, 0, 0, 6, 0, 0}, 40, {5000, 5001, 333});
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
  nexa::strand_holder_t::release_object(strand.obj);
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
