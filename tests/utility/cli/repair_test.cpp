// utility-cli repair on a table of damaged recordings of every version: each is repaired (the
// whole frames, in order, read back by the converter's reader and taken by the players) or
// refused with its reason, and the damaged file is never changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "converter/core/rkv_file_reader.h"
#include "rkv/format.h"
#include "tests/support/temp_dir.h"
#include "tests/utility/cli/cli_runner.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

namespace fs = std::filesystem;
using clitest::run_cli;
using rkvtools::Bytes;

constexpr int kFrames = 100;
// Start time that closed version 3 plans put in the header; the header test expects the repaired
// start to equal it.
constexpr std::uint64_t kStart = 1'700'000'000'000;

// Returns the first integer after "key": in a JSON line, or -1 when the member is missing, so an
// absent count fails any comparison with a real count of zero or more.
long long json_number(const std::string& line, const std::string& key) {
  std::smatch match;
  const std::regex member("\"" + key + "\":(-?[0-9]+)");
  if (!std::regex_search(line, match, member)) return -1;
  return std::stoll(match[1].str());
}

// Frames 40 ms apart, a key picture every 25; lengths vary so that version 3 pads some.
rkvtools::RecordingPlan plan_of(int version, bool closed) {
  // Payload lengths run from 300 to 312; for example frame 1 is 307 bytes, which version 3 pads by
  // one byte to 308. Key frames are 0, 25, 50 and 75.
  rkvtools::RecordingPlan plan;
  plan.version = version;
  plan.text_1 = "porch";
  for (int i = 0; i < kFrames; ++i) {
    rkvtools::FramePlan frame;
    frame.frame_type = i % 25 == 0 ? 1 : 0;
    frame.timestamp = 40ull * static_cast<unsigned>(i);
    frame.payload = rkvtools::make_payload(300 + static_cast<std::size_t>(i * 7 % 13), static_cast<std::uint8_t>(i));
    plan.frames.push_back(std::move(frame));
  }
  // Only a closed plan gets its closing data: a seek index and start and end times for version 3,
  // an end trailer and a duration of 3 s for versions 1 and 2.
  if (version == 3) {
    plan.seek_index = closed;
    if (closed) {
      plan.start_ms = kStart;
      plan.end_ms = kStart + 40ull * (kFrames - 1);
    }
  } else {
    plan.end_trailer = closed;
    plan.duration_seconds = closed ? 3 : 0;
  }
  return plan;
}

std::size_t header_size(int version) { return version == 1 ? 256 : 224; }

// File offset where frame k's record starts.
std::size_t record_start(const rkvtools::RecordingPlan& plan, int k) {
  // Sums each earlier record as its header (12 bytes in version 1, 16 otherwise), its payload and,
  // in version 3, the padding to 4. Example, version 3, k = 2: 224 + (16 + 300) + (16 + 307 + 1) =
  // 864.
  std::size_t at = header_size(plan.version);
  const std::size_t h = plan.version == 1 ? 12 : 16;
  for (int i = 0; i < k; ++i) {
    const std::size_t length = plan.frames[static_cast<std::size_t>(i)].payload.size();
    at += h + length + (plan.version == 3 ? (4 - length % 4) % 4 : 0);
  }
  return at;
}

// Takes the bytes by value, so the caller's recording keeps its full length.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Every frame index from 0 to kFrames - 1 that is not in dropped, in ascending order.
std::vector<int> all_but(std::vector<int> dropped) {
  std::vector<int> kept;
  for (int i = 0; i < kFrames; ++i) {
    if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) kept.push_back(i);
  }
  return kept;
}

std::vector<int> first(int n) {
  std::vector<int> kept;
  for (int i = 0; i < n; ++i) kept.push_back(i);
  return kept;
}

// A repairable case has refusal null and lists its kept frames; a refused case has empty kept and
// names text that must appear on stderr.
struct damage_case_t {
  const char* name;
  int version;
  std::function<Bytes(rkvtools::RecordingPlan&)> make;  // may change the plan's frames
  std::vector<int> kept;         // frames of the plan the repaired file holds, in order
  long long dropped_frames = 0;  // records found but not whole
  const char* refusal = nullptr; // the reason given when nothing can be saved
};

std::vector<damage_case_t> damage_cases() {
  // Each call builds a fresh recording from plan_of, independent of the plan handed to make; make
  // sets that plan only when the test must compare frames.
  auto closed = [](int version) { return rkvtools::build_recording(plan_of(version, true)); };
  auto open = [](int version) { return rkvtools::build_recording(plan_of(version, false)); };
  std::vector<damage_case_t> cases;
  for (int version = 1; version <= 3; ++version) {
    const std::size_t header = header_size(version);
    cases.push_back({"intact", version, [=](auto& p) { p = plan_of(version, true); return closed(version); },
                     first(kFrames)});
    // Ten bytes short of the header; refused cases leave the plan empty, and the test never reads
    // it for them.
    cases.push_back({"cut in the header", version, [=](auto&) { return cut(open(version), header - 10); }, {}, 0,
                     "the header is cut"});
    cases.push_back({"cut in a frame's payload", version,
                     [=](auto& p) {
                       p = plan_of(version, false);
                       // Forty bytes into record 60: its header is whole but its payload of at
                       // least 300 bytes is not, so frames 0 to 59 stay and that one record counts
                       // as dropped.
                       return cut(open(version), record_start(p, 60) + 40);
                     },
                     first(60), 1});
    cases.push_back({"cut in a record header", version,
                     [=](auto& p) {
                       p = plan_of(version, false);
                       // Seven bytes into record 70 is less than either record header size, so
                       // that record is not found at all and dropped_frames stays 0.
                       return cut(open(version), record_start(p, 70) + 7);
                     },
                     first(70)});
    cases.push_back({"a length that runs past the end", version,
                     [=](auto& p) {
                       p = plan_of(version, false);
                       // A declared length far past the file's end; frames 41 onward are still
                       // expected, so the repair must find the records after the bad one.
                       p.frames[40].declared_length = 0x7FFFFF00;
                       return rkvtools::build_recording(p);
                     },
                     all_but({40}), 1});
    cases.push_back({"a length that swallows the next record", version,
                     [=](auto& p) {
                       p = plan_of(version, false);
                       // The declared length runs 400 bytes past frame 40's payload, over the next
                       // record's header, yet frame 41 must still be kept.
                       p.frames[40].declared_length = static_cast<std::uint32_t>(p.frames[40].payload.size() + 400);
                       return rkvtools::build_recording(p);
                     },
                     all_but({40}), 1});
    cases.push_back({"a length that stops short", version,
                     [=](auto& p) {
                       p = plan_of(version, false);
                       // Shorter than any payload in the plan, whose smallest is 300 bytes.
                       p.frames[50].declared_length = 100;
                       return rkvtools::build_recording(p);
                     },
                     all_but({50}), 1});
    cases.push_back({"no frame after the header", version,
                     [=](auto&) { return cut(open(version), header); }, {}, 0, "no whole frame record"});
  }
  cases.push_back({"never closed", 3, [=](auto& p) { p = plan_of(3, false); return open(3); }, first(kFrames)});
  cases.push_back({"closed, cut in the index", 3,
                   [=](auto& p) {
                     p = plan_of(3, true);
                     Bytes bytes = closed(3);
                     // Dropping the last 6 bytes removes the 4-byte index trailer and part of an
                     // entry; every frame record stays whole.
                     return cut(bytes, bytes.size() - 6);
                   },
                   first(kFrames)});
  cases.push_back({"an index trailer pointing outside", 3,
                   [=](auto& p) {
                     p = plan_of(3, true);
                     Bytes bytes = closed(3);
                     const std::uint32_t huge = 0xFFFFFFF0;
                     // Overwrites the trailer, the last 4 bytes, in host byte order.
                     std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
                     return bytes;
                   },
                   first(kFrames)});
  cases.push_back({"index entries pointing outside", 3,
                   [=](auto& p) {
                     p = plan_of(3, true);
                     Bytes bytes = closed(3);
                     const std::uint32_t outside = 0x7FFFFFF0;
                     // Bytes 8 to 4 from the end hold the last 4-byte index entry, just before the
                     // trailer.
                     std::memcpy(bytes.data() + bytes.size() - 8, &outside, 4);
                     return bytes;
                   },
                   first(kFrames)});
  for (int version = 1; version <= 2; ++version) {
    cases.push_back({"an end trailer pointing outside", version,
                     [=](auto& p) {
                       p = plan_of(version, true);
                       Bytes bytes = closed(version);
                       const std::uint32_t outside = 0xFFFFFF00;
                       std::memcpy(bytes.data() + bytes.size() - 4, &outside, 4);
                       return bytes;
                     },
                     first(kFrames)});
  }
  cases.push_back({"zero header", 3,
                   [=](auto&) {
                     Bytes bytes = open(3);
                     // Only the header is zeroed; the frame records after it are untouched, yet
                     // the case is refused.
                     std::memset(bytes.data(), 0, rkv::kHeadSizeV3);
                     return bytes;
                   },
                   {}, 0, "the header is zero"});
  cases.push_back({"not a recording", 3,
                   [=](auto&) {
                     const std::string text(4000, 'x');
                     return Bytes(text.begin(), text.end());
                   },
                   {}, 0, "no version magic"});
  // Twenty zero bytes, shorter than the 32 that the refusal text mentions.
  cases.push_back({"fewer bytes than a magic", 3, [=](auto&) { return Bytes(20, 0); }, {}, 0, "fewer than the 32"});
  return cases;
}

// The frames of a recording as the converter's reader walks them.
std::vector<RkvFrame> converter_frames(const fs::path& path, int& version) {
  // Returns no frames when the reader cannot open the file, and then leaves version unchanged.
  std::vector<RkvFrame> frames;
  CRKVFileReader reader;
  if (!reader.OpenRKVFile(path)) return frames;
  version = reader.version();
  for (RkvFrame frame; reader.ReadFrame(frame);) frames.push_back(std::move(frame));
  return frames;
}

TEST(Repair, EachDamagedRecordingIsRepairedOrRefusedWithItsReasonAndNeverChanged) {
  for (const damage_case_t& c : damage_cases()) {
    SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(c.version));
    testsupport::TempDir dir;
    // Filled by make for the cases that compare frames; left empty for refusals.
    rkvtools::RecordingPlan plan;
    const Bytes damaged = c.make(plan);
    const fs::path in = dir / "damaged.rkv";
    const fs::path out = dir / "repaired.rkv";
    ASSERT_TRUE(rkvtools::write_file(in, damaged));

    const auto run = run_cli({"--json", "repair", in.string(), out.string()});
    // Checked before branching, so refused inputs must stay unchanged as well.
    EXPECT_EQ(rkvtools::read_file(in), damaged) << "the damaged file was changed";

    if (c.refusal) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      // A refusal leaves no output file behind.
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(json_number(run.out, "kept_frames"), static_cast<long long>(c.kept.size())) << run.out;
    EXPECT_EQ(json_number(run.out, "dropped_frames"), c.dropped_frames) << run.out;

    int version = 0;
    const std::vector<RkvFrame> frames = converter_frames(out, version);
    EXPECT_EQ(version, c.version);
    ASSERT_EQ(frames.size(), c.kept.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const rkvtools::FramePlan& planned = plan.frames[static_cast<std::size_t>(c.kept[i])];
      ASSERT_EQ(frames[i].length, planned.payload.size()) << "frame " << i;
      EXPECT_EQ(std::memcmp(frames[i].payload.get(), planned.payload.data(), planned.payload.size()), 0);
      // For version 1 only the low 32 bits of the reader's timestamp are compared; planned times
      // reach at most 3960 ms.
      EXPECT_EQ(timestamp_of(frames[i]) & (c.version == 1 ? 0xFFFFFFFFu : ~0ull), planned.timestamp);
    }
    // The players take it, and find every kept frame.
    const auto info = run_cli({"--json", "info", out.string()});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(json_number(info.out, "frames"), static_cast<long long>(c.kept.size())) << info.out;

    // Repaired once is whole: a second repair keeps everything and gives the same bytes.
    const auto again = run_cli({"repair", out.string(), (dir / "again.rkv").string()});
    // Reads the output of the first repair; it must come back byte for byte the same.
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(rkvtools::read_file(dir / "again.rkv"), rkvtools::read_file(out));
  }
}

TEST(Repair, TheRepairedVersion3HeaderTakesItsTimesFromTheFrames) {
  testsupport::TempDir dir;
  rkvtools::RecordingPlan plan = plan_of(3, true);
  const Bytes closed = rkvtools::build_recording(plan);
  const fs::path in = dir / "cut.rkv";
  // Twenty bytes into record 80, so frames 0 to 79 are the whole ones.
  ASSERT_TRUE(rkvtools::write_file(in, cut(closed, record_start(plan, 80) + 20)));
  ASSERT_EQ(run_cli({"repair", in.string(), (dir / "out.rkv").string()}).exit_code, 0);
  const Bytes repaired = rkvtools::read_file(dir / "out.rkv");
  ASSERT_GE(repaired.size(), rkv::kHeadSizeV3);
  rkv::RkVideoFileHead_V3 head;
  std::memcpy(&head, repaired.data(), sizeof head);
  // Copies: the packed fields cannot be bound to references.
  const std::uint64_t start = head.start_time, end = head.end_time;
  const std::uint32_t duration = head.duration_seconds;
  EXPECT_EQ(start, kStart);
  EXPECT_EQ(end, kStart + 40 * 79);  // the last whole frame
  // 3160 ms divided by 1000 in integer division gives 3.
  EXPECT_EQ(duration, 40u * 79 / 1000);
  EXPECT_STREQ(head.text_1, "porch");
  // One index entry per started 3 s of the 80 frames (0 to 3160 ms), then its trailer.
  std::uint32_t index_bytes = 0;
  std::memcpy(&index_bytes, repaired.data() + repaired.size() - 4, 4);
  // The trailer, the last 4 bytes, holds the index size in bytes: 2 entries of 4 bytes each.
  EXPECT_EQ(index_bytes, 2u * 4);
}

TEST(Repair, NeverWritesOverAFileAndSaysWhy) {
  testsupport::TempDir dir;
  const Bytes recording = rkvtools::build_recording(plan_of(3, false));
  const fs::path in = dir / "cam.rkv";
  const fs::path out = dir / "taken.rkv";
  ASSERT_TRUE(rkvtools::write_file(in, recording));
  // An existing output file that the repair must leave alone.
  ASSERT_TRUE(rkvtools::write_file(out, Bytes{'k', 'e', 'e', 'p'}));
  const auto run = run_cli({"repair", in.string(), out.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(rkvtools::read_file(out), (Bytes{'k', 'e', 'e', 'p'}));
  // The recording itself as OUT is refused the same way.
  EXPECT_EQ(run_cli({"repair", in.string(), in.string()}).exit_code, 1);
  // Naming the recording itself as output must not alter it either.
  EXPECT_EQ(rkvtools::read_file(in), recording);
}

TEST(Repair, RecoverOfAnUnusableRecordingPointsToRepair) {
  testsupport::TempDir dir;
  const fs::path in = dir / "cam.rkv";
  ASSERT_TRUE(rkvtools::write_file(in, rkvtools::build_recording(plan_of(3, false))));
  // An open version 3 recording with no closing data; recover fails with exit code 1 and points
  // the user to repair.
  const auto run = run_cli({"recover", in.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("utility-cli repair"), std::string::npos) << run.err;
}

}  // namespace
