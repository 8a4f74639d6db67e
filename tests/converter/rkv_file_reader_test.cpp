/*
 * Tests CRKVFileReader against recordings built by the rkvwriter tools. Each test writes a
 * RecordingPlan or raw bytes into a temporary folder and opens it with standard output and error
 * captured. It then either reads frames one by one or extracts the whole stream to a file,
 * comparing the bytes and the StreamSummary. Parameterised suites repeat the checks for versions 1
 * to 3, and for walk cases, damaged files and files that fail to open.
 */
#include "converter/core/rkv_file_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

using rkvtools::Bytes;
using rkvtools::FramePlan;
using rkvtools::RecordingPlan;
using testsupport::Captured;
using testsupport::capture_output;

#ifdef _WIN32
// Windows forbids double quotes in file names, so this variant uses single quotes, brackets and a
// semicolon.
const wchar_t* const kQuotedName = L"camera 1 'front' [a;b].rkv";
#else
const wchar_t* const kQuotedName = L"camera 1 \"front\" 'a'.rkv";
#endif

class ReaderTest : public testing::Test {
 protected:
  platform::Path write(const Bytes& bytes, const char* name = "clip.rkv") {
    const platform::Path path = dir_ / name;
    // EXPECT rather than ASSERT because the helper returns a value. On failure the path is still
    // returned, and the test fails later when it reads the file.
    EXPECT_TRUE(rkvtools::write_file(path, bytes));
    return path;
  }
  platform::Path write(const RecordingPlan& plan) { return write(rkvtools::build_recording(plan)); }

  // Opens the file and extracts its stream; returns the stream file's bytes.
  Bytes extract(const platform::Path& path, StreamSummary& summary) {
    CRKVFileReader reader;
    Captured output;
    // The open runs with its output captured, so a failed open is reported with the reader's own
    // error text.
    if (!capture_output([&] { return reader.OpenRKVFile(path); }, output)) {
      ADD_FAILURE() << "open failed: " << output.err;
      return {};
    }
    const platform::Path stream = dir_ / "out.h265";
    // ExtractStream writes every payload it walks into the named file. It returns whether H.265
    // codes were seen and how many payloads were written.
    summary = reader.ExtractStream(&stream);
    return rkvtools::read_file(stream);
  }

  testsupport::TempDir dir_;
};

// Joins payloads in the given order, giving the stream expected from records written in that
// order.
Bytes concat(std::initializer_list<const Bytes*> parts) {
  Bytes all;
  for (const Bytes* part : parts) all.insert(all.end(), part->begin(), part->end());
  return all;
}

// A plan with the writer's defaults for everything but the version and the frames.
RecordingPlan recording(int version, std::vector<FramePlan> frames) {
  RecordingPlan plan;
  plan.version = version;
  plan.frames = std::move(frames);
  return plan;
}

class EveryVersion : public ReaderTest, public testing::WithParamInterface<int> {};
// Names each instance by its version, as in
// "EveryVersion/ReadsEveryRecordWithTypeLengthPayloadAndTime/v1".
INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, testing::Values(1, 2, 3),
                         [](const auto& param_info) { return "v" + std::to_string(param_info.param); });

TEST_P(EveryVersion, ReadsEveryRecordWithTypeLengthPayloadAndTime) {
  // Each FramePlan gives the frame code, the 64-bit time, the payload and an optional declared
  // length; the first time has high word 2 and low word 0x10.
  const int version = GetParam();
  // Lengths that are not multiples of 4 make a version 3 reader depend on skipping padding.
  const std::vector<FramePlan> frames = {
      {0, 0x0000000200000010ull, rkvtools::make_payload(13, 1), {}},
      {1, 40, rkvtools::make_payload(4, 2), {}},
      {2, 80, rkvtools::make_payload(1023, 3), {}},
      {9, 120, rkvtools::make_payload(6, 4), {}},
  };
  const platform::Path path = write(recording(version, frames));

  CRKVFileReader reader;
  Captured output;
  ASSERT_TRUE(capture_output([&] { return reader.OpenRKVFile(path); }, output));
  EXPECT_EQ(reader.version(), version);
  for (const FramePlan& expected : frames) {
    RkvFrame frame;
    ASSERT_TRUE(reader.ReadFrame(frame));
    EXPECT_EQ(frame.frame_type, expected.frame_type);
    // ASSERT keeps memcmp from reading past a payload of the wrong size.
    ASSERT_EQ(frame.length, expected.payload.size());
    EXPECT_EQ(0, std::memcmp(frame.payload.get(), expected.payload.data(), frame.length));
    EXPECT_EQ(frame.timestamp_low, static_cast<std::uint32_t>(expected.timestamp));
    // Version 1 times are 32-bit: the high word is always 0 there.
    EXPECT_EQ(frame.timestamp_high, version == 1 ? 0u : static_cast<std::uint32_t>(expected.timestamp >> 32));
  }
  // After the last record ReadFrame returns false and leaves the frame empty: zero length and no
  // payload.
  RkvFrame end;
  EXPECT_FALSE(reader.ReadFrame(end));
  EXPECT_EQ(end.length, 0u);
  EXPECT_EQ(end.payload, nullptr);
}

TEST_P(EveryVersion, OpenReportsTheMagicAndLoadsTheHeader) {
  const int version = GetParam();
  RecordingPlan plan = recording(version, {});
  plan.duration_seconds = 77;
  // Index 6 is the seventh parameter, read back as stream_param_7.
  plan.stream_params[6] = 0xABCD;
  plan.text_1 = "lobby";
  plan.start_ms = 1000;
  plan.end_ms = 5000;
  plan.extra_value = 3;
  const platform::Path path = write(plan);

  CRKVFileReader reader;
  Captured output;
  ASSERT_TRUE(capture_output([&] { return reader.OpenRKVFile(path); }, output));
  // For version 3 the expected line reads "RKV version magic rkv v3.0 Head size(V1:256 V2:224
  // V3:224)".
  const std::string magic = "rkv v" + std::to_string(version) + ".0";
  const std::string line = "RKV version magic " + magic + " Head size(V1:256 V2:224 V3:224)\n\n";
  // rfind from position 0 returns 0 only when the output starts with the prefix.
  EXPECT_EQ(output.out.rfind("[CRKVFileReader::OpenRKVFile:", 0), 0u) << output.out;
  EXPECT_NE(output.out.find("]: " + line), std::string::npos) << output.out;
  // The extra "head 224 ok" line is printed for version 2 only.
  EXPECT_EQ(output.out.find("Read rkv 2.0 head 224 ok\n") != std::string::npos, version == 2);
  EXPECT_EQ(output.err, "");

  switch (version) {
    case 1:
      EXPECT_EQ(reader.head_v1().duration_seconds, 77u);
      EXPECT_EQ(reader.head_v1().stream_param_7, 0xABCDu);
      EXPECT_STREQ(reader.head_v1().text_1, "lobby");
      EXPECT_EQ(reader.head_v2().duration_seconds, 0u);  // only the version's header is filled
      break;
    case 2:
      EXPECT_EQ(reader.head_v2().end_time, 5000u);
      EXPECT_EQ(reader.head_v2().extra_value, 3u);
      EXPECT_EQ(reader.head_v3().end_time, 0u);
      break;
    default:
      EXPECT_EQ(reader.head_v3().start_time, 1000u);
      EXPECT_EQ(reader.head_v3().duration_seconds, 77u);
      EXPECT_EQ(reader.head_v1().duration_seconds, 0u);
  }
}

TEST_P(EveryVersion, StreamIsThePayloadsInFileOrder) {
  // The 101, 50 and 7 byte lengths are not multiples of 4, and codes 0, 5 and 2 are all below 32,
  // so no H.265 is flagged.
  const Bytes a = rkvtools::make_payload(101, 1), b = rkvtools::make_payload(50, 2),
              c = rkvtools::make_payload(7, 3);
  const platform::Path path = write(recording(GetParam(), {{0, 0, a, {}}, {5, 1, b, {}}, {2, 2, c, {}}}));
  StreamSummary summary;
  EXPECT_EQ(extract(path, summary), concat({&a, &b, &c}));
  EXPECT_FALSE(summary.h265);
  EXPECT_EQ(summary.frames, 3u);
}

// How the walk ends and whether it sees H.265, by frame codes and lengths.
struct WalkCase {
  const char* name;
  // An empty lengths list means each payload is 20 + i bytes.
  std::vector<std::uint32_t> codes;
  std::vector<std::size_t> lengths;
  std::size_t written;  // payloads that reach the stream file
  bool h265;
};

// gtest prints the parameter by this name in failure messages instead of dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class Walk : public ReaderTest, public testing::WithParamInterface<std::tuple<int, WalkCase>> {};

TEST_P(Walk, StopsAndFlagsAsTheCodesSay) {
  const auto& [version, c] = GetParam();
  std::vector<FramePlan> frames;
  Bytes expected;
  for (std::size_t i = 0; i < c.codes.size(); ++i) {
    // The fill byte i keeps each payload distinct, so a payload out of order or a missing one
    // changes the stream.
    Bytes payload = rkvtools::make_payload(c.lengths.empty() ? 20 + i : c.lengths[i],
                                           static_cast<std::uint8_t>(i));
    // Only the first `written` payloads are expected; records after the stop must not appear.
    if (i < c.written) expected.insert(expected.end(), payload.begin(), payload.end());
    frames.push_back({c.codes[i], i * 40, std::move(payload), {}});
  }
  StreamSummary summary;
  EXPECT_EQ(extract(write(recording(version, frames)), summary), expected);
  EXPECT_EQ(summary.h265, c.h265);
  EXPECT_EQ(summary.frames, c.written);
}

// Read from the table: codes 32, 33 and 34 flag H.265 and 35 does not, while 48 is written and the
// walk goes on. Codes 49, 60, 64 and 70 each have their own payload written, then end the walk, so
// a later 33 is never seen. A payload of exactly 8 MiB goes on, while 9,000,000 bytes is written
// and then ends it.
const WalkCase kWalkCases[] = {
    {"AllBelow32", {0, 1, 2, 5, 6, 9, 31}, {}, 7, false},
    {"H265FirstRecord", {33, 1, 2}, {}, 3, true},
    {"H265Anywhere", {0, 1, 2, 2, 32}, {}, 5, true},
    {"H265Code34AmongOthers", {0, 34, 2}, {}, 3, true},
    {"Code35IsNotH265", {35, 0}, {}, 2, false},
    {"Code48IsCopiedAndWalkGoesOn", {48, 0, 33}, {}, 3, true},
    {"Code49StopsAfterWriting", {0, 49, 33}, {}, 2, false},
    {"Code60InThirdRecordHidesLaterH265", {0, 1, 60, 33, 34}, {}, 3, false},
    {"Code64Stops", {64, 33}, {}, 1, false},
    {"H265BeforeStopStillCounts", {32, 70, 0}, {}, 2, true},
    {"EightMiBExactlyGoesOn", {0, 1}, {8 * 1024 * 1024, 10}, 2, false},
    {"PayloadAbove8MiBStopsAfterWriting", {0, 33}, {9'000'000, 10}, 1, false},
};

// Combine runs every case once per version, named like "Code64Stops_v2".
INSTANTIATE_TEST_SUITE_P(Cases, Walk, testing::Combine(testing::Values(1, 2, 3), testing::ValuesIn(kWalkCases)),
                         [](const auto& param_info) {
                           return std::string(std::get<1>(param_info.param).name) + "_v" +
                                  std::to_string(std::get<0>(param_info.param));
                         });

// Damaged and truncated frame areas: the walk ends at the last complete record.
struct DamageCase {
  const char* name;
  int version;
  std::size_t cut_bytes;                        // removed from the end of the file
  // Unset means the payload's true length; a set value overrides the length written into the
  // record header.
  std::optional<std::uint32_t> second_length;   // declared length of the second record
  std::size_t complete;                         // records that survive
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class Damage : public ReaderTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(Damage, EndsAtTheLastCompleteRecord) {
  const DamageCase& c = GetParam();
  const Bytes a = rkvtools::make_payload(30, 1), b = rkvtools::make_payload(31, 2),
              d = rkvtools::make_payload(32, 3);
  // The second record has code 33, so h265 is expected exactly when at least two records survive.
  RecordingPlan plan = recording(c.version, {{0, 0, a, {}}, {33, 40, b, c.second_length}, {1, 80, d, {}}});
  // With no seek index the file ends with the third record, so cut bytes come off that record.
  plan.seek_index = false;
  Bytes bytes = rkvtools::build_recording(plan);
  // Shrinking the byte vector cuts the file's end.
  bytes.resize(bytes.size() - c.cut_bytes);

  StreamSummary summary;
  const Bytes stream = extract(write(bytes), summary);
  EXPECT_EQ(summary.frames, c.complete);
  const Bytes* parts[] = {&a, &b, &d};
  Bytes expected;
  for (std::size_t i = 0; i < c.complete; ++i) expected.insert(expected.end(), parts[i]->begin(), parts[i]->end());
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(summary.h265, c.complete >= 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Damage,
    testing::Values(
        // The last payload is cut short: only the first two records are whole.
        DamageCase{"TruncatedPayloadV1", 1, 5, {}, 2}, DamageCase{"TruncatedPayloadV2", 2, 5, {}, 2},
        DamageCase{"TruncatedPayloadV3", 3, 5, {}, 2},
        // Only part of the last record header is left.
        DamageCase{"PartialHeaderV1", 1, 32 + 6, {}, 2}, DamageCase{"PartialHeaderV3", 3, 32 + 10, {}, 2},
        // A length far beyond the file: nothing is allocated for it, the walk ends.
        DamageCase{"HugeLengthV1", 1, 0, 0xFFFFFFF0u, 1}, DamageCase{"HugeLengthV2", 2, 0, 0x7FFFFFFFu, 1},
        DamageCase{"HugeLengthV3", 3, 0, 0x40000000u, 1},
        // A zero length ends the readable data.
        DamageCase{"ZeroLengthV2", 2, 0, 0u, 1}, DamageCase{"ZeroLengthV3", 3, 0, 0u, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ReaderTest, VersionThreeStopsAtTheSeekIndex) {
  // Index entries read as a record header could look like a small frame; none of them may reach
  // the stream.
  std::vector<FramePlan> frames;
  Bytes expected;
  // 30 frames at times 0 to 29000 ms, 1000 apart, code 0 every third one and code 2 otherwise,
  // each with a 5-byte payload.
  for (std::uint64_t t = 0; t < 30'000; t += 1000) {
    Bytes payload = rkvtools::make_payload(5, static_cast<std::uint8_t>(t / 1000));
    expected.insert(expected.end(), payload.begin(), payload.end());
    frames.push_back({t % 3000 == 0 ? 0u : 2u, t, std::move(payload), {}});
  }
  StreamSummary summary;
  EXPECT_EQ(extract(write(recording(3, frames)), summary), expected);
  EXPECT_EQ(summary.frames, 30u);
}

TEST_F(ReaderTest, UnclosedVersionThreeIsReadToItsEnd) {
  // Never closed: no index, zero times; the last bytes are payload and padding.
  const Bytes a = rkvtools::make_payload(9, 1), b = rkvtools::make_payload(16, 2);
  // The 9-byte payload is not a multiple of 4, so version 3 pads it, and the reader must skip that
  // padding at the file's end.
  RecordingPlan plan = recording(3, {{0, 0, a, {}}, {2, 40, b, {}}});
  plan.seek_index = false;
  StreamSummary summary;
  EXPECT_EQ(extract(write(plan), summary), concat({&a, &b}));
}

TEST_F(ReaderTest, EndTrailerOfVersionsOneAndTwoEndsTheFrames) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const Bytes a = rkvtools::make_payload(12, 1);
    RecordingPlan plan = recording(version, {{0, 0, a, {}}});
    plan.end_trailer = true;
    StreamSummary summary;
    EXPECT_EQ(extract(write(plan), summary), a);
    EXPECT_EQ(summary.frames, 1u);
  }
}

// The trailer's offset as the plug-in's players take it: one that cannot be right (inside the
// header, past the trailer) leaves the frames running up to the trailer.
TEST_F(ReaderTest, EndTrailerOffsetIsTakenAsThePlayersTakeIt) {
  struct Case {
    const char* name;
    std::int64_t offset;  // relative to the end of the first record; INT64_MIN: inside the header
    std::uint64_t frames;
  };
  const Case cases[] = {{"at the first record's end", 0, 1},
                        {"inside the header", INT64_MIN, 2},
                        {"at the header's end", -1, 2},
                        {"past the trailer", 1 << 20, 2}};
  for (int version : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(version) + ": " + c.name);
      const Bytes a = rkvtools::make_payload(12, 1), b = rkvtools::make_payload(20, 2);
      RecordingPlan plan = recording(version, {{0, 0, a, {}}, {2, 40, b, {}}});
      plan.end_trailer = true;
      Bytes bytes = rkvtools::build_recording(plan);
      // Header sizes as in the open message: 256 for version 1, 224 for the others.
      const std::int64_t header = version == 1 ? 256 : 224;
      // The header plus the record header (12 bytes for version 1, 16 for version 2) plus the
      // 12-byte payload. For version 2 that gives 224 + 16 + 12 = 252.
      const std::int64_t first_end = header + (version == 1 ? 12 : 16) + 12;
      // Inside the header is 100, and the header's end is the header size. Otherwise the offset is
      // counted from the first record's end; for version 1 "past the trailer" is 280 + 1048576.
      const std::int64_t offset = c.offset == INT64_MIN ? 100 : c.offset == -1 ? header : first_end + c.offset;
      const auto value = static_cast<std::uint32_t>(offset);
      // The last four bytes are the trailer's offset field, overwritten in the machine's byte
      // order.
      std::memcpy(bytes.data() + bytes.size() - 4, &value, sizeof value);
      StreamSummary summary;
      const Bytes stream = extract(write(bytes), summary);
      EXPECT_EQ(summary.frames, c.frames);
      EXPECT_EQ(stream, c.frames == 1 ? a : concat({&a, &b}));
    }
  }
}

TEST_F(ReaderTest, EmptyFrameAreaGivesAnEmptyStream) {
  for (int version : {1, 2, 3}) {
    StreamSummary summary;
    EXPECT_EQ(extract(write(recording(version, {})), summary), Bytes{});
    EXPECT_EQ(summary.frames, 0u);
  }
}

// Files that do not open, with what the reader writes to standard error.
struct OpenFailure {
  const char* name;
  Bytes bytes;
  const char* error;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class OpenFails : public ReaderTest, public testing::WithParamInterface<OpenFailure> {};

// After a failed open the reader reports it is not open, and ReadFrame returns false at once.
TEST_P(OpenFails, WithItsDiagnostic) {
  const platform::Path path = write(GetParam().bytes);
  CRKVFileReader reader;
  Captured output;
  EXPECT_FALSE(capture_output([&] { return reader.OpenRKVFile(path); }, output));
  EXPECT_EQ(output.err, GetParam().error);
  EXPECT_FALSE(reader.is_open());
  RkvFrame frame;
  EXPECT_FALSE(reader.ReadFrame(frame));
}

// A header with no frames and no index, cut to size; 255 bytes is one short of version 1's
// 256-byte header.
Bytes header_prefix(int version, std::size_t size) {
  RecordingPlan plan = recording(version, {});
  plan.seek_index = false;
  Bytes bytes = rkvtools::build_recording(plan);
  bytes.resize(size);
  return bytes;
}

// A valid version 2 recording with one H.265 frame, so only the replaced magic can make the open
// fail.
Bytes with_magic(const std::string& magic) {
  RecordingPlan plan = recording(2, {{33, 0, rkvtools::make_payload(40, 0), {}}});
  plan.magic = magic;
  return rkvtools::build_recording(plan);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFails,
    testing::Values(OpenFailure{"Empty", {}, "Read rkv magic error!\n"},
                    OpenFailure{"ThirtyOneBytes", Bytes(31, 'r'), "Read rkv magic error!\n"},
                    OpenFailure{"ShortHeaderV1", header_prefix(1, 255), "Read RkVideoFileHead_V1 failed!\n"},
                    OpenFailure{"ShortHeaderV2", header_prefix(2, 100), "Read RkVideoFileHead_V2 failed!\n"},
                    OpenFailure{"ShortHeaderV3", header_prefix(3, 223), "Read RkVideoFileHead_V3 failed!\n"},
                    OpenFailure{"UnknownMagic", with_magic("rkv v4.0"), "Unknown rkv magic, not a recording.\n"},
                    OpenFailure{"MagicWithSuffix", with_magic("rkv v2.01"), "Unknown rkv magic, not a recording.\n"},
                    OpenFailure{"NotARecording", Bytes(4096, 0x00), "Unknown rkv magic, not a recording.\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ReaderTest, MagicIsComparedAsTerminatedText) {
  // Bytes after the terminator do not take part.
  Bytes bytes = header_prefix(3, 224);
  // Byte 20 lies after "rkv v3.0" and its terminator.
  bytes[20] = 'z';
  CRKVFileReader reader;
  Captured output;
  EXPECT_TRUE(capture_output([&] { return reader.OpenRKVFile(write(bytes)); }, output));
  EXPECT_EQ(reader.version(), 3);
}

TEST_F(ReaderTest, MissingFileFailsWithItsPath) {
  CRKVFileReader reader;
  Captured output;
  const platform::Path path = dir_ / "missing.rkv";
  EXPECT_FALSE(capture_output([&] { return reader.OpenRKVFile(path); }, output));
  EXPECT_EQ(output.err, "Open file " + platform::display_text(path) + " failed.\n");
  EXPECT_EQ(reader.version(), 2);  // a failed open keeps the version
}

TEST_F(ReaderTest, FolderFailsAndSaysSo) {
  CRKVFileReader reader;
  Captured output;
  const platform::Path folder = dir_ / "folder.rkv";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(capture_output([&] { return reader.OpenRKVFile(folder); }, output));
  EXPECT_EQ(output.err, "Open file " + platform::display_text(folder) + " failed: a folder, not a recording.\n");
  EXPECT_FALSE(reader.is_open());
}

// Opening must not need write access to the recording.
TEST_F(ReaderTest, ReadOnlyRecordingOpens) {
  const Bytes payload = rkvtools::make_payload(10, 1);
  const platform::Path path = write(recording(3, {{33, 0, payload, {}}}));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  StreamSummary summary;
  EXPECT_EQ(extract(path, summary), payload);
  EXPECT_TRUE(summary.h265);
  // The owner gets write permission back, so the file can be removed with the temporary folder.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(ReaderTest, AnyFileNameTheSystemHolds) {
  // Spaces, quotes (where the file system allows them), characters outside any ANSI code page,
  // and a path longer than 255 bytes.
  const std::wstring names[] = {kQuotedName, L"录像 カメラ ÄÖ.rkv",
                                std::wstring(80, L'长') + L".rkv"};
  for (const std::wstring& name : names) {
    // 80 of these characters take 240 bytes in UTF-8, and the third name takes 244, so the full
    // path is well over 255 bytes.
    const platform::Path folder = dir_ / platform::path_from_wide(std::wstring(80, L'目'));
    std::filesystem::create_directories(folder);
    const platform::Path path = folder / platform::path_from_wide(name);
    const Bytes payload = rkvtools::make_payload(10, 1);
    ASSERT_TRUE(rkvtools::write_file(path, rkvtools::build_recording(recording(2, {{0, 0, payload, {}}}))));
    StreamSummary summary;
    EXPECT_EQ(extract(path, summary), payload);
  }
}

TEST_F(ReaderTest, StreamFileThatCannotBeCreatedStillWalksEverything) {
  const platform::Path path = write(recording(2, {{0, 0, rkvtools::make_payload(8, 0), {}},
                                                  {34, 40, rkvtools::make_payload(8, 1), {}}}));
  CRKVFileReader reader;
  Captured output;
  ASSERT_TRUE(capture_output([&] { return reader.OpenRKVFile(path); }, output));
  // The folder does not exist, so the stream file cannot be created.
  const platform::Path impossible = dir_ / "no such folder" / "out.h265";
  const StreamSummary summary = reader.ExtractStream(&impossible);
  // The walk still counts both records and sees code 34 with nowhere to write them.
  EXPECT_TRUE(summary.h265);
  EXPECT_EQ(summary.frames, 2u);
}

}  // namespace
