#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rkv/format.h"
#include "tests/utility/media/reader_support.h"
#include "tests/utility/media/recording_fixture.h"
#include "utility/media/playback_manage.h"
#include "utility/components.h"

namespace {

using namespace utilitytest;
namespace status = utility::status;

std::string version_name(const testing::TestParamInfo<int>& info) {
  return "v" + std::to_string(info.param);
}

// What a reader must hand back for a frame the fixture wrote.
read_frame_t expected_frame(int version, const FramePlan& frame) {
  std::int32_t type = static_cast<std::int32_t>(frame.frame_type);
  if (version == 3) type = type == 2 ? 1 : (type == 5 || type == 6) ? 2 : type;
  std::vector<std::uint8_t> payload = frame.payload;
  if (version == 3) payload.resize(block_size(3, static_cast<std::int32_t>(payload.size())));
  const std::uint64_t time = version == 1 ? frame.timestamp & 0xFFFFFFFFu : frame.timestamp;
  return {type, static_cast<std::int32_t>(frame.payload.size()), time, payload};
}

std::vector<read_frame_t> expected_frames(int version, const std::vector<FramePlan>& frames) {
  std::vector<read_frame_t> expected;
  for (const FramePlan& frame : frames) expected.push_back(expected_frame(version, frame));
  return expected;
}

class EveryVersion : public testing::TestWithParam<int> {
 protected:
  RecordingFolder folder_;
};
INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, testing::Values(1, 2, 3), version_name);

// Payloads larger than a window half make both directions cross and reload the halves.
TEST_P(EveryVersion, ForwardAndBackwardReadsAreMirrorImages) {
  const int version = GetParam();
  const std::vector<std::size_t> lengths = {13, 700'001, 4, 1'500'003, 9, 333'333, 64};
  const auto frames = frames_of({1, 0, 5, 0, 2, 6, 0, 1, 0, 9, 0, 2, 1, 0}, 40, lengths);
  const opened_t opened = open_recording(folder_.write(plan_of(version, frames)));
  ASSERT_NE(opened.reader, nullptr) << std::hex << opened.error;
  EXPECT_EQ(opened.error, status::ok);
  EXPECT_EQ(opened.info.version, version);

  const auto forward = read_all(*opened.reader, version, true);
  auto expected = expected_frames(version, frames);
  // Version 3 reads type 9 forward only.
  EXPECT_EQ(forward, expected);
  const auto backward = read_all(*opened.reader, version, false);
  if (version == 3) {
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const read_frame_t& f) { return f.type == 9; }),
                   expected.end());
  }
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(backward, expected);
  // Back at the first record: forward reading starts over.
  const auto again = read_all(*opened.reader, version, true, false, 1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].time, 0u);
}

TEST_P(EveryVersion, ReadPrevAfterReadNextGivesTheSameRecordAndReadNextGivesItAgain) {
  const int version = GetParam();
  const auto frames = frames_of({1, 0, 0, 5, 0});
  const opened_t opened = open_recording(folder_.write(plan_of(version, frames)));
  ASSERT_NE(opened.reader, nullptr);
  playback_frame_info_ record{};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(opened.reader->read_next(&record, false));
  EXPECT_EQ(record.time, 80u);
  EXPECT_EQ(record.data, nullptr);
  EXPECT_EQ(record.display, 1);
  ASSERT_TRUE(opened.reader->read_prev(&record, true));
  EXPECT_EQ(take(record, version), expected_frame(version, frames[2]));
  ASSERT_TRUE(opened.reader->read_next(&record, true));
  EXPECT_EQ(take(record, version), expected_frame(version, frames[2]));
  ASSERT_TRUE(opened.reader->read_next(&record, false));
  EXPECT_EQ(record.time, 120u);
}

TEST_P(EveryVersion, HeaderValuesAndTextsAreReportedInTheirOrder) {
  const int version = GetParam();
  RecordingPlan plan = plan_of(version, frames_of({1, 0}));
  for (int k = 0; k < 7; ++k) plan.stream_params[k] = 11 + static_cast<std::uint32_t>(k);
  plan.text_1 = "gate";
  plan.text_2 = std::string(68, 'x');  // fills its field: no terminator in the file
  plan.start_text = "2018-5-25 10:20:30";
  plan.end_text = "2018-5-25 10:20:31";
  const opened_t opened = open_recording(folder_.write(plan));
  ASSERT_NE(opened.reader, nullptr);
  const std::int32_t values[7] = {11, 13, 14, 12, 15, 16, 17};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(opened.info.values[k], values[k]) << k;
  EXPECT_EQ(std::string(opened.info.first_text, 68), plan.text_2);
  EXPECT_STREQ(opened.info.second_text, "gate");
  EXPECT_EQ(opened.info.reserved, 0);
}

TEST_P(EveryVersion, FirstFrameTimeIsTheFirstRecordsTime) {
  const int version = GetParam();
  auto frames = frames_of({1, 0, 0});
  for (auto& frame : frames) frame.timestamp += version == 3 ? 0 : 5000;
  const opened_t opened = open_recording(folder_.write(plan_of(version, frames)));
  ASSERT_NE(opened.reader, nullptr);
  EXPECT_EQ(opened.reader->first_frame_time(), version == 3 ? 0u : 5000u);
}

// A record whose header is damaged is skipped: the reader finds the next record whose payload
// begins with the start code.
struct DamageCase {
  const char* name;
  std::uint32_t type;
  std::uint32_t declared_length;  // 0: the payload's own
};

class Resync : public testing::TestWithParam<std::tuple<int, DamageCase>> {
 protected:
  RecordingFolder folder_;
};

TEST_P(Resync, SkipsTheDamagedRecordAndGoesOn) {
  const auto& [version, damage] = GetParam();
  auto frames = frames_of({1, 0, 0, 0, 0});
  frames[2].frame_type = damage.type;
  if (damage.declared_length != 0) frames[2].declared_length = damage.declared_length;
  const opened_t opened = open_recording(folder_.write(plan_of(version, frames)));
  ASSERT_NE(opened.reader, nullptr);
  const auto read = read_all(*opened.reader, version, true);
  std::vector<std::uint64_t> times;
  for (const auto& frame : read) times.push_back(frame.time);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 40, 120, 160}));
}

const DamageCase kDamageCases[] = {
    {"UnknownType", 70, 0},
    {"LengthPastTheEnd", 0, 0x7FFFFF00},
    {"LengthIntoTheNextRecord", 0, 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, Resync,
                         testing::Combine(testing::Values(1, 2, 3), testing::ValuesIn(kDamageCases)),
                         [](const auto& param_info) {
                           return std::string(std::get<1>(param_info.param).name) + "_v" +
                                  std::to_string(std::get<0>(param_info.param));
                         });

TEST(Resync, VersionThreeOnlyAcceptsItsOwnTypes) {
  RecordingFolder folder;
  auto frames = frames_of({1, 0, 0, 0});
  frames[1].frame_type = 33;  // a valid code in versions 1 and 2
  const opened_t opened = open_recording(folder.write(plan_of(3, frames)));
  ASSERT_NE(opened.reader, nullptr);
  const auto read = read_all(*opened.reader, 3, true);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1].time, 80u);
}

TEST(ReadEnds, AtALengthThatIsNegativeAsASignedNumber) {
  for (int version : {1, 2, 3}) {
    RecordingFolder folder;
    auto frames = frames_of({1, 0, 0, 0});
    frames[2].declared_length = 0xFFFFFFF0u;
    const opened_t opened = open_recording(folder.write(plan_of(version, frames)));
    ASSERT_NE(opened.reader, nullptr);
    EXPECT_EQ(read_all(*opened.reader, version, true).size(), 2u) << version;
  }
}

// The frame at the end time is the recording's last: it is read, and what lies after it not.
TEST(ReadEnds, VersionThreeEndsWithTheFrameAtTheEndTime) {
  RecordingFolder folder;
  RecordingPlan plan = plan_of(3, frames_of({1, 0, 0, 0}));
  plan.end_ms = plan.start_ms + 80;  // the third frame's time
  const opened_t opened = open_recording(folder.write(plan));
  ASSERT_NE(opened.reader, nullptr);
  EXPECT_EQ(opened.info.duration, 80u);
  const auto read = read_all(*opened.reader, 3, true);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read.back().time, 80u);
}

// One picture makes a recording of length 0 (its end time is its start time): it opens and
// plays its picture. A recording that was never closed (zero times) stays refused.
TEST(ReadEnds, AOnePictureRecordingPlaysItsPicture) {
  RecordingFolder folder;
  RecordingPlan plan = plan_of(3, frames_of({1}));
  plan.end_ms = plan.start_ms;
  const opened_t opened = open_recording(folder.write(plan));
  ASSERT_NE(opened.reader, nullptr) << std::hex << opened.error;
  EXPECT_EQ(opened.info.duration, 0u);
  EXPECT_EQ(read_all(*opened.reader, 3, true).size(), 1u);
  ASSERT_TRUE(opened.reader->seek_percent(50));
  EXPECT_EQ(read_all(*opened.reader, 3, true).size(), 1u);

  plan.start_ms = plan.end_ms = 0;
  const opened_t never_closed = open_recording(folder.write(plan, "open.rkv"));
  EXPECT_EQ(never_closed.reader, nullptr);
  EXPECT_EQ(never_closed.error, status::not_a_recording);
}

// Some writers store version 3 frame times on the header's clock: they count from the start
// time, as the recorder's do.
TEST(ReadEnds, VersionThreeTimesOnTheHeadersClockCountFromTheStart) {
  RecordingFolder folder;
  auto frames = frames_of({1, 0, 0, 0, 5, 0});
  RecordingPlan plan = plan_of(3, frames);
  for (auto& frame : plan.frames) frame.timestamp += plan.start_ms;
  const opened_t opened = open_recording(folder.write(plan));
  ASSERT_NE(opened.reader, nullptr);
  EXPECT_EQ(opened.reader->first_frame_time(), 0u);
  const auto read = read_all(*opened.reader, 3, true);
  ASSERT_EQ(read.size(), frames.size());
  for (std::size_t k = 0; k < read.size(); ++k) EXPECT_EQ(read[k].time, frames[k].timestamp);
}

// The record that a truncated file cuts short is not handed out, and nothing past the end
// is read.
TEST_P(EveryVersion, TruncatedRecordingEndsAtTheLastCompleteRecord) {
  const int version = GetParam();
  RecordingPlan plan = plan_of(version, frames_of({1, 0, 0, 0}, 40, {1000}));
  plan.seek_index = false;
  Bytes bytes = rkvtools::build_recording(plan);
  bytes.resize(bytes.size() - 500);
  if (version == 3) {  // an index of no entries after the cut
    const std::uint32_t none = 0;
    bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&none),
                 reinterpret_cast<const std::uint8_t*>(&none) + 4);
  }
  const opened_t opened = open_recording(folder_.write(bytes));
  ASSERT_NE(opened.reader, nullptr);
  EXPECT_EQ(read_all(*opened.reader, version, true).size(), 3u);
  EXPECT_EQ(read_all(*opened.reader, version, false).size(), 3u);
}

TEST_P(EveryVersion, FileThatShrinksWhileOpenEndsTheReadCleanly) {
  const int version = GetParam();
  const auto frames = frames_of(std::vector<std::uint32_t>(12, 0), 40, {400'001});
  const std::string path = folder_.write(plan_of(version, frames));
  const opened_t opened = open_recording(path);
  ASSERT_NE(opened.reader, nullptr);
  std::filesystem::resize_file(folder_.path("clip.rkv"), 1'000'000);
  const auto forward = read_all(*opened.reader, version, true);
  EXPECT_LE(forward.size(), 5u);  // what the first window load held, at most
  for (std::size_t k = 0; k < forward.size(); ++k) {
    EXPECT_EQ(forward[k], expected_frame(version, frames[k]));
  }
  read_all(*opened.reader, version, false);
  EXPECT_TRUE(opened.reader->seek_percent(50));
  read_all(*opened.reader, version, true);
}

// How each version finds the length of a recording.
struct DurationCase {
  const char* name;
  int version;
  std::string start_text, end_text;
  std::uint64_t start_ms, end_ms;
  std::uint32_t duration_seconds;
  std::uint64_t expected;  // milliseconds
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class Duration : public testing::TestWithParam<DurationCase> {};

TEST_P(Duration, FollowsTheVersionsRules) {
  const DurationCase& c = GetParam();
  RecordingFolder folder;
  RecordingPlan plan;
  plan.version = c.version;
  plan.start_text = c.start_text;
  plan.end_text = c.end_text;
  plan.start_ms = c.start_ms;
  plan.end_ms = c.end_ms;
  plan.duration_seconds = c.duration_seconds;
  // Frames from 1000 to 3500 ms: a scan measures 2500.
  plan.frames = frames_of({1, 0, 5, 0, 0, 9});
  for (std::size_t k = 0; k < plan.frames.size(); ++k) plan.frames[k].timestamp = 1000 + k * 500;
  const opened_t opened = open_recording(folder.write(plan));
  ASSERT_NE(opened.reader, nullptr) << std::hex << opened.error;
  EXPECT_EQ(opened.info.duration, c.expected);
}

const DurationCase kDurationCases[] = {
    {"V1TimeTexts", 1, "2018-5-25 10:20:30", "2018-5-25 10:21:30", 0, 0, 9, 60000},
    {"V1TwoDigitTexts", 1, "2018-05-25 10:20:30", "2018-05-25 11:20:30", 0, 0, 9, 3'600'000},
    {"V1TextWithoutSecondsUsesSeconds", 1, "2018-5-25 10:20:30", "2018-05-25 10:21", 0, 0, 9, 9000},
    {"V1EndBeforeStartUsesSeconds", 1, "2018-5-25 10:20:30", "2018-5-25 10:20:29", 0, 0, 9, 9000},
    {"V1EmptyTextsUseSeconds", 1, "", "", 0, 0, 42, 42000},
    {"V1NothingScans", 1, "", "", 0, 0, 0, 2500},
    {"V2Times", 2, "", "", 5000, 12345, 9, 7345},
    {"V2EqualTimesUseSeconds", 2, "", "", 5000, 5000, 7, 7000},
    {"V2NothingScans", 2, "", "", 5000, 5000, 0, 2500},
    {"V3Times", 3, "", "", 1000, 4001, 0, 3001},
};

INSTANTIATE_TEST_SUITE_P(Cases, Duration, testing::ValuesIn(kDurationCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

Bytes with_end_trailer(Bytes bytes, std::uint32_t frames_end) {
  char block[rkv::kEndTrailerBlockSize] = {'r', 'k', 'v'};
  bytes.insert(bytes.end(), block, block + sizeof block);
  const auto* end = reinterpret_cast<const std::uint8_t*>(&frames_end);
  bytes.insert(bytes.end(), end, end + 4);
  return bytes;
}

TEST(EndTrailer, MarksWhereTheFramesEndAndIsBelievedOnlyInsideTheFile) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    RecordingFolder folder;
    const auto frames = frames_of({1, 0, 0, 0});
    RecordingPlan two = plan_of(version, {frames[0], frames[1]});
    const auto two_end = static_cast<std::uint32_t>(rkvtools::build_recording(two).size());
    const Bytes all = rkvtools::build_recording(plan_of(version, frames));

    const opened_t cut = open_recording(folder.write(with_end_trailer(all, two_end), "cut.rkv"));
    ASSERT_NE(cut.reader, nullptr);
    EXPECT_EQ(read_all(*cut.reader, version, true).size(), 2u);
    // An end beyond the file: the frames run up to the trailer, which is not read as data.
    const opened_t far = open_recording(
        folder.write(with_end_trailer(all, 0x7FFFFFF0u), "far.rkv"));
    ASSERT_NE(far.reader, nullptr);
    EXPECT_EQ(read_all(*far.reader, version, true).size(), 4u);
    EXPECT_EQ(far.reader->data_end(), static_cast<std::int64_t>(all.size()));
  }
}

// Files the factory refuses, with the status it reports.
struct RefusedCase {
  const char* name;
  Bytes bytes;
  std::int32_t status;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

Bytes magic_only(const char* magic, std::size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), magic, std::strlen(magic));
  return bytes;
}

Bytes v3_with_index_bytes(std::uint32_t index_bytes) {
  RecordingPlan plan = plan_of(3, frames_of({1, 0}));
  plan.seek_index = false;
  Bytes bytes = rkvtools::build_recording(plan);
  const auto* count = reinterpret_cast<const std::uint8_t*>(&index_bytes);
  bytes.insert(bytes.end(), count, count + 4);
  return bytes;
}

Bytes never_closed_v3() {
  RecordingPlan plan = plan_of(3, frames_of({1, 0}));
  plan.start_ms = plan.end_ms = 0;
  plan.seek_index = false;
  return rkvtools::build_recording(plan);
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GivesNoReaderAndSaysWhy) {
  RecordingFolder folder;
  const opened_t opened = open_recording(folder.write(GetParam().bytes));
  EXPECT_EQ(opened.reader, nullptr);
  EXPECT_EQ(opened.error, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(RefusedCase{"ShorterThanTheMagic", Bytes(31, 'r'), status::short_read},
                    RefusedCase{"VersionFour", magic_only("abc v4.0", 300), status::not_a_recording},
                    RefusedCase{"NoSpaceV", magic_only("rkv-3.0", 300), status::not_a_recording},
                    RefusedCase{"HeaderCutShort", magic_only("rkv v2.0", 100), status::not_a_recording},
                    RefusedCase{"HeaderOnly", magic_only("rkv v1.0", 256), status::not_a_recording},
                    RefusedCase{"NeverClosedV3", never_closed_v3(), status::not_a_recording},
                    RefusedCase{"IndexLargerThanTheFile", v3_with_index_bytes(0xFFFFFFF0u),
                                status::not_a_recording},
                    // 6 bytes are no table of 4-byte entries: they would cut a record header.
                    RefusedCase{"IndexOfNoWholeEntries", v3_with_index_bytes(6),
                                status::not_a_recording},
                    RefusedCase{"V2WithoutAnyLength", magic_only("rkv v2.0", 300),
                                status::not_a_recording}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Refused, MissingFileCannotBeOpened) {
  RecordingFolder folder;
  const opened_t opened = open_recording(narrow_path(folder.path("missing.rkv")));
  EXPECT_EQ(opened.reader, nullptr);
  EXPECT_EQ(opened.error, status::cannot_open);
}

// The seek index of a 10 s version 3 recording with a frame every 40 ms.
class IndexSeek : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint32_t> types;
    for (int k = 0; k <= 250; ++k) types.push_back(k % 25 == 0 ? 1 : 0);
    frames_ = frames_of(types);
    RecordingPlan plan = plan_of(3, frames_);
    plan.end_ms = plan.start_ms + 10000;
    bytes_ = rkvtools::build_recording(plan);
    opened_ = open_recording(folder_.write(bytes_));
    ASSERT_NE(opened_.reader, nullptr);
  }
  std::uint32_t index_bytes() const {
    std::uint32_t n = 0;
    std::memcpy(&n, bytes_.data() + bytes_.size() - 4, 4);
    return n;
  }
  std::int64_t entry(std::size_t k) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + bytes_.size() - 4 - index_bytes() + 4 * k, 4);
    return 224 + static_cast<std::int64_t>(value);
  }

  RecordingFolder folder_;
  std::vector<FramePlan> frames_;
  Bytes bytes_;
  opened_t opened_;
};

TEST_F(IndexSeek, FiftyPercentLandsOnTheSecondEntryAndAHundredOnTheLast) {
  ASSERT_EQ(index_bytes(), 16u);
  ASSERT_TRUE(opened_.reader->seek_percent(50));
  EXPECT_EQ(opened_.reader->position(), entry(1));
  playback_frame_info_ record{};
  ASSERT_TRUE(opened_.reader->read_next(&record, false));
  EXPECT_EQ(record.time, 3000u);

  ASSERT_TRUE(opened_.reader->seek_percent(100));
  EXPECT_EQ(opened_.reader->position(), entry(3));
  ASSERT_TRUE(opened_.reader->seek_percent(0));
  EXPECT_EQ(opened_.reader->position(), 224);
}

TEST_F(IndexSeek, PercentagesOutsideTheRangeChangeNothing) {
  ASSERT_TRUE(opened_.reader->seek_percent(50));
  const std::int64_t before = opened_.reader->position();
  for (double p : {100.5, -0.1, 1e300, std::nan("")}) {
    EXPECT_FALSE(opened_.reader->seek_percent(p)) << p;
    EXPECT_EQ(opened_.reader->position(), before);
  }
}

TEST(IndexSeekDamage, AnEntryPastTheDataLandsOnTheFirstRecord) {
  RecordingFolder folder;
  RecordingPlan plan = plan_of(3, frames_of(std::vector<std::uint32_t>(100, 0), 100));
  Bytes bytes = rkvtools::build_recording(plan);
  const std::uint32_t past = static_cast<std::uint32_t>(bytes.size());  // beyond the frames
  std::memcpy(bytes.data() + bytes.size() - 4 - 16 + 4, &past, 4);      // entry 1 of 4
  const opened_t opened = open_recording(folder.write(bytes));
  ASSERT_NE(opened.reader, nullptr);
  ASSERT_TRUE(opened.reader->seek_percent(40));  // 4000 ms: entry 1
  EXPECT_EQ(opened.reader->position(), 224);
}

// Versions 1 and 2 seek by byte proportion, then step back to a video record that another
// video record follows.
class Align : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, Align, testing::Values(1, 2), version_name);

TEST_P(Align, LandsOnTheLastVideoRecordBeforeThatAVideoRecordFollows) {
  const int version = GetParam();
  RecordingFolder folder;
  //                          0  1  2  3  4  5  6
  const auto frames = frames_of({1, 0, 5, 0, 0, 5, 0}, 40, {1000});
  const opened_t opened = open_recording(folder.write(plan_of(version, frames)));
  ASSERT_NE(opened.reader, nullptr);
  const std::int64_t header = version == 1 ? 256 : 224;
  const std::int64_t record = (version == 1 ? 12 : 16) + 1000;
  const std::int64_t data_length = opened.reader->data_end() - header;
  const auto record_start = [&](int k) { return header + k * record; };
  // Inside record 4's payload: 4 is followed by audio, 3 by video. The last record has no
  // record after it to look at: the search ends there.
  struct { std::int64_t inside; int expected; } cases[] = {
      {record_start(4) + 600, 3}, {record_start(3) + 600, 3}, {record_start(1) + 20, 0},
      {record_start(6) + 600, 6}};
  for (const auto& c : cases) {
    const double percent = (static_cast<double>(c.inside - header) + 0.5) * 100.0 /
                           static_cast<double>(data_length);
    ASSERT_TRUE(opened.reader->seek_percent(percent));
    EXPECT_EQ(opened.reader->position(), record_start(c.expected)) << c.inside;
  }
  // At 0 % there is nothing before: the reader stays at the first record.
  ASSERT_TRUE(opened.reader->seek_percent(0));
  EXPECT_EQ(opened.reader->position(), header);
}

// Access units as encoders write them: a delimiter, then more NAL units, each behind its own
// start code, so a start code follows a few bytes after the record's own. H.265 pictures carry
// the codes 32 and 33. The seek still lands on a record start, and reading goes on from there.
TEST_P(Align, FindsRecordsWhosePayloadsHoldMoreStartCodes) {
  const int version = GetParam();
  for (const std::uint32_t base : {0u, 32u}) {
    SCOPED_TRACE(base);
    RecordingFolder folder;
    std::vector<FramePlan> frames;
    for (std::size_t k = 0; k < 40; ++k) {
      Bytes payload = rkvtools::make_payload(600, static_cast<std::uint8_t>(k));
      const std::uint8_t unit_start[] = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x67};
      std::copy(std::begin(unit_start), std::end(unit_start), payload.begin());
      frames.push_back({base + (k % 10 == 0 ? 0u : 1u), 1000 + k * 40, payload, {}});
    }
    const opened_t opened = open_recording(folder.write(plan_of(version, frames)));
    ASSERT_NE(opened.reader, nullptr);
    const std::int64_t header = version == 1 ? 256 : 224;
    const std::int64_t record = (version == 1 ? 12 : 16) + 600;
    for (const double percent : {10.0, 50.0, 95.0}) {
      SCOPED_TRACE(percent);
      ASSERT_TRUE(opened.reader->seek_percent(percent));
      EXPECT_EQ((opened.reader->position() - header) % record, 0);
      EXPECT_GT(opened.reader->position(), header);
      playback_frame_info_ frame{};
      ASSERT_TRUE(opened.reader->read_next(&frame, false));
      EXPECT_EQ(frame.time, 1000 + static_cast<std::uint64_t>((opened.reader->position() - header) / record - 1) * 40);
    }
  }
}

}  // namespace
