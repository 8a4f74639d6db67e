// utility-cli as a user meets it: recordings made from streams through record, read back with
// info and play, the name table, recover, and what bad input gets. No network here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/utility/cli/cli_runner.h"
#include "tests/support/synthetic_stream.h"
#include "tests/utility/media/recording_file.h"
#include "tests/utility/media/recording_fixture.h"

namespace {

namespace fs = std::filesystem;
using clitest::run_cli;
using testsupport::lines_of;
using testsupport::read_all;
using testsupport::write_all;

// Copies every byte, zero bytes included, into a string, because write_all and read_all work on
// strings and each file comparison in these tests goes through this.
std::string as_text(const clitest::bytes_t& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A number member of a one-line JSON object.
long long json_number(const std::string& line, const std::string& key) {
  // The pattern wants the quoted key, a colon right after it and then digits with no space, so it
  // matches the compact one-line JSON the tool prints. Because it starts with a quote, "frames" in
  // {"frames":12,"key_frames":3} gives 12 and never hits key_frames.
  std::smatch match;
  const std::regex member("\"" + key + "\":(-?[0-9]+)");
  // A missing member gives -999999 rather than throwing, so an EXPECT_EQ against it fails with a
  // readable value and the test goes on.
  if (!std::regex_search(line, match, member)) return -999999;
  return std::stoll(match[1].str());
}

// Each test gets a fresh temporary folder and the same 12-unit H.264 stream; recorded() turns that
// stream into a recording through the record subcommand.
class UtilityCli : public ::testing::Test {
 protected:
  // A recording made through record from a 12-picture stream (key every 4), 10 pictures a second.
  fs::path recorded(const std::string& name = "cam.rkv") {
    // clip.h264 is rewritten on each call, so two calls with different names give two recordings
    // of the same stream.
    write_all(dir / "clip.h264", as_text(stream));
    const fs::path recording = dir / name;
    const auto made = run_cli({"record", (dir / "clip.h264").string(), recording.string(), "--fps",
                               "10", "--text", "porch"});
    // EXPECT rather than ASSERT: gtest's fatal assertions only work in functions returning void. A
    // failed record still returns the path, and the caller's next step then fails on it.
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return recording;
  }

  testsupport::TempDir dir;
  clitest::bytes_t stream = clitest::h264_stream(12, 4);
};

TEST_F(UtilityCli, RecordWritesEveryAccessUnitAndInfoReportsTheHeader) {
  write_all(dir / "clip.h264", as_text(stream));
  const auto made = run_cli({"--json", "record", (dir / "clip.h264").string(),
                             (dir / "cam.rkv").string(), "--fps", "10", "--text", "porch"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The stream has keys at units 0, 4 and 8, which gives 12 frames and 3 key frames.
  EXPECT_EQ(json_number(made.out, "frames"), 12);
  EXPECT_EQ(json_number(made.out, "key_frames"), 3);

  const auto info = run_cli({"--json", "info", (dir / "cam.rkv").string()});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  const auto lines = lines_of(info.out);
  // Only one line is allowed, so any progress or warning text that reaches standard output under
  // --json fails the test.
  ASSERT_EQ(lines.size(), 1u) << "one JSON object, nothing else on standard output: " << info.out;
  EXPECT_EQ(json_number(lines[0], "version"), 3);
  // The pictures are 100 ms apart at --fps 10, so the twelfth picture sits at 11 × 100 = 1100 ms,
  // the duration expected here.
  EXPECT_EQ(json_number(lines[0], "duration_ms"), 1100);
  // The --text given to record shows up as the header's text_1.
  EXPECT_NE(lines[0].find("\"text_1\":\"porch\""), std::string::npos) << lines[0];
  // The info object counts frames under their type number. Type 1 is what play reports for key
  // pictures (see the type check in the pulled/paced test), hence "1":3.
  EXPECT_NE(lines[0].find("\"1\":3"), std::string::npos) << "three key frames: " << lines[0];
}

// A stream whose units begin with 3-byte start codes: each is stored behind the 4-byte start
// code the format asks for (readers find records by it), and plays back as it was otherwise.
TEST_F(UtilityCli, RecordStoresEveryUnitBehindAFourByteStartCode) {
  // short_codes gets the units as nal writes them without the long code. expected puts one zero
  // byte before each unit, which turns a leading 00 00 01 into 00 00 00 01. Start codes inside a
  // unit stay as they are.
  clitest::bytes_t short_codes;
  std::string expected;
  for (int i = 0; i < 8; ++i) {
    clitest::bytes_t unit;
    const auto seed = static_cast<std::uint8_t>(i);
    // Every fourth unit is a key unit made of three H.264 NAL units: 0x67, 0x68 and 0x65 carry
    // types 7, 8 and 5 (sequence and picture parameter sets, IDR slice). The others are one 0x41
    // unit, type 1, a non-IDR slice.
    if (i % 4 == 0) {
      clitest::nal(unit, {0x67, 0x42, 0x00, 0x1E, 0xAB}, false);
      clitest::nal(unit, {0x68, 0xCE, 0x3C, 0x80}, false);
      // The seed byte makes each unit's bytes differ while keeping every unit of a kind the same
      // length.
      clitest::nal(unit, {0x65, 0x88, 0x84, seed, 0x21}, false);
    } else {
      clitest::nal(unit, {0x41, 0x9A, 0x02, seed}, false);
    }
    short_codes.insert(short_codes.end(), unit.begin(), unit.end());
    expected += std::string(1, '\0') + as_text(unit);
  }
  write_all(dir / "short.h264", as_text(short_codes));
  const auto made = run_cli({"record", (dir / "short.h264").string(), (dir / "short.rkv").string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The file is parsed by the test's own reader, not by the tool, so the stored layout is checked
  // on its own.
  const auto file = rectest::parse_v3(dir / "short.rkv");
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.records.size(), 8u);
  for (const auto& record : file.records) {
    ASSERT_GE(record.payload.size(), 4u);
    EXPECT_EQ(rectest::Bytes(record.payload.begin(), record.payload.begin() + 4),
              (rectest::Bytes{0, 0, 0, 1}));
  }
  // Units 0–3 and 4–7 differ only in their seed bytes, so the two halves of expected are the same
  // length. size()/2 is therefore exactly where unit 4, the second key unit, begins, and a play
  // from --seek 60 must start there.
  const auto played = run_cli({"play", (dir / "short.rkv").string(), "--seek", "60", "--video-out",
                               (dir / "short.es").string()});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(read_all(dir / "short.es"), expected.substr(expected.size() / 2)) << "from the second key unit";
}

// A frame larger than what the video file's writer lets wait, after a small one: the play
// ends, with every byte written.
TEST_F(UtilityCli, AFrameOfAnySizeGoesToTheVideoFile) {
  // Three frames of 1000, 17u << 20 = 17,825,792 and 1000 bytes. The middle one is far larger than
  // any single buffered write.
  const auto frames = utilitytest::frames_of({1, 0, 0}, 40, {1000, 17u << 20, 1000});
  const fs::path recording = dir / "huge.rkv";
  ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(utilitytest::plan_of(3, frames))));
  // Both play modes are run, since each writes the video file along its own path.
  for (const char* mode : {"pulled", "paced"}) {
    const fs::path out = dir / (std::string(mode) + ".es");
    std::vector<std::string> arguments = {"play", recording.string(), "--video-out", out.string()};
    if (std::string(mode) == "paced") arguments.insert(arguments.end(), {"--paced", "--speed", "0"});
    const auto played = run_cli(arguments);
    ASSERT_EQ(played.exit_code, 0) << played.err;
    // 1000 + 17,825,792 + 1000 = 17,827,792 bytes: nothing lost and nothing cut off.
    EXPECT_EQ(fs::file_size(out), 1000u + (17u << 20) + 1000u) << mode;
  }
}

TEST_F(UtilityCli, PlayedVideoIsTheRecordedStreamInOrderAndPacedPlayAgreesWithPulled) {
  const fs::path recording = recorded();
  const auto pulled = run_cli({"--json", "play", recording.string(), "--video-out",
                               (dir / "pulled.h264").string()});
  ASSERT_EQ(pulled.exit_code, 0) << pulled.err;
  const auto lines = lines_of(pulled.out);
  // Pulled play prints one JSON line per frame.
  ASSERT_GE(lines.size(), 11u);
  std::size_t played_bytes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Line i is frame i: its time is i × 100 ms at 10 pictures a second, and every fourth frame is
    // a key (type 1). This proves the frames come out in order.
    EXPECT_EQ(json_number(lines[i], "time_ms"), static_cast<long long>(i) * 100) << lines[i];
    EXPECT_EQ(json_number(lines[i], "type"), i % 4 == 0 ? 1 : 0) << lines[i];
    // The summed lengths give how much of the stream the played frames cover, so the file can be
    // compared with a prefix of the original.
    played_bytes += static_cast<std::size_t>(json_number(lines[i], "length"));
  }
  // The access units follow each other in the stream, so what was played is its beginning.
  EXPECT_EQ(read_all(dir / "pulled.h264"), as_text(stream).substr(0, played_bytes));

  const auto paced = run_cli({"--json", "play", recording.string(), "--paced", "--speed", "0",
                              "--video-out", (dir / "paced.h264").string()});
  ASSERT_EQ(paced.exit_code, 0) << paced.err;
  // Paced play must print the very same lines and write the very same bytes as pulled play.
  EXPECT_EQ(paced.out, pulled.out);
  EXPECT_EQ(read_all(dir / "paced.h264"), read_all(dir / "pulled.h264"));
}

// What --video-out takes from recordings of each version: every picture, whichever code the
// version gives it, and nothing of the other frames.
TEST_F(UtilityCli, VideoOutHoldsThePicturesOfEveryVersionAndNothingElse) {
  // stored_types is the code stored for each frame. picture marks, position by position, the
  // frames that must reach --video-out.
  struct case_t {
    int version;
    std::vector<std::uint32_t> stored_types;
    std::vector<bool> picture;
    bool paced_too = true;  // the playback thread hands out no frame with a code above 8
  };
  // Versions 1, 2 and 3 share one code list where types 5 and 6 are left out of the video. The
  // second version 2 case uses H.265 codes with 5 left out, and is not played paced.
  const std::vector<case_t> cases = {
      {1, {0, 1, 2, 2, 5, 0, 6, 1, 2}, {true, true, true, true, false, true, false, true, true}},
      {2, {0, 1, 2, 2, 5, 0, 6, 1, 2}, {true, true, true, true, false, true, false, true, true}},
      {2, {32, 33, 33, 5, 32, 34}, {true, true, true, false, true, true}, false},  // H.265 codes
      {3, {0, 1, 2, 2, 5, 0, 6, 1, 2}, {true, true, true, true, false, true, false, true, true}},
  };
  // run numbers both the recordings and the outputs, so no file name repeats. The two version 2
  // recordings need it, and so do the outputs, since play refuses a --video-out that exists
  // already.
  int run = 0;
  for (const case_t& c : cases) {
    const auto frames = utilitytest::frames_of(c.stored_types);
    std::string pictures;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // The expected video is the payloads of the picture frames only, joined in stored order.
      if (c.picture[k]) pictures += std::string(frames[k].payload.begin(), frames[k].payload.end());
    }
    const fs::path recording = dir / ("v" + std::to_string(c.version) + "-" + std::to_string(run) + ".rkv");
    ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(utilitytest::plan_of(
                                                    c.version, frames))));
    for (const char* mode : {"pulled", "paced"}) {
      if (std::string(mode) == "paced" && !c.paced_too) continue;
      const fs::path out = dir / (std::string(mode) + std::to_string(++run) + ".es");
      std::vector<std::string> arguments = {"play", recording.string(), "--video-out", out.string()};
      if (std::string(mode) == "paced") arguments.insert(arguments.end(), {"--paced", "--speed", "0"});
      const auto played = run_cli(arguments);
      ASSERT_EQ(played.exit_code, 0) << played.err;
      // Every frame, picture or not, still gets its line on standard output; only the video file
      // is filtered.
      EXPECT_EQ(lines_of(played.out).size(), frames.size()) << "version " << c.version << ", " << mode;
      EXPECT_EQ(read_all(out), pictures) << "version " << c.version << ", " << mode;
    }
  }
}

// A video file on a disk that fills up: the run fails and says so, never a success.
TEST_F(UtilityCli, AVideoOutThatCannotBeWrittenFailsThePlay) {
#ifdef _WIN32
  // SmallDisk mounts a Linux tmpfs, so the test cannot run on Windows.
  GTEST_SKIP() << "the size-limited file system is made with a Linux tmpfs";
#else
  // 2 MiB of pictures: more than the disk and more than one gathered write.
  const auto frames = utilitytest::frames_of({1, 0, 0, 0, 0, 0, 0, 0}, 40, {256 << 10});
  const fs::path recording = dir / "big.rkv";
  ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(utilitytest::plan_of(3, frames))));
  testsupport::SmallDisk disk(dir / "small", "64k");
  // Mounting can fail on a host. The test then skips rather than passing without having checked
  // anything.
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
  for (const char* mode : {"pulled", "paced"}) {
    const fs::path out = dir / "small" / (std::string(mode) + ".es");
    std::vector<std::string> arguments = {"play", recording.string(), "--video-out", out.string()};
    if (std::string(mode) == "paced") arguments.insert(arguments.end(), {"--paced", "--speed", "0"});
    const auto played = run_cli(arguments);
    // Exit 1 with the stated reason: a full disk must not end in a success with a short file.
    EXPECT_EQ(played.exit_code, 1) << mode;
    EXPECT_NE(played.err.find("cannot write the video"), std::string::npos) << played.err;
    // Removing the partial file frees the small disk, so the paced run starts from the same empty
    // disk as the pulled one.
    std::filesystem::remove(out);
  }
#endif
}

// True when the text is well-formed UTF-8.
bool valid_utf8(const std::string& text) {
  // Walks one sequence at a time. The lead byte fixes the length n (1 to 4), and lead bytes C0, C1
  // and F5–FF give 0 and fail. Each following byte must match 10xxxxxx. Example: C3 A9 gives n =
  // 2, A9 & C0 = 80, so i moves on by 2.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // A multi-byte sequence cut off by the end of the text is invalid too.
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Header texts in a code page other than UTF-8 (GBK here) leave the JSON line valid UTF-8; a
// UTF-8 text comes through as it is.
TEST_F(UtilityCli, JsonLinesStayValidUtf8WhateverTheHeaderTexts) {
  // Header texts are set on the plan directly, because record only takes one text from the command
  // line.
  utilitytest::RecordingPlan plan = utilitytest::plan_of(3, utilitytest::frames_of({1, 0, 0}));
  plan.text_1 = "\xC9\xE3\xCF\xF1\xBB\xFA 1";  // GBK for the word camera
  plan.text_2 = "\xE6\x91\x84\xE5\x83\x8F";    // the same word in UTF-8
  const fs::path recording = dir / "gbk.rkv";
  ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(plan)));
  const auto info = run_cli({"--json", "info", recording.string()});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_TRUE(valid_utf8(info.out)) << info.out;
  EXPECT_NE(info.out.find(R"("text_1":"\u00c9\u00e3\u00cf\u00f1\u00bb\u00fa 1")"), std::string::npos) << info.out;
  // Text that is already UTF-8 is copied raw, without escapes.
  EXPECT_NE(info.out.find("\"text_2\":\"\xE6\x91\x84\xE5\x83\x8F\""), std::string::npos) << info.out;
}

// The playback thread hands out no frame with a code above 8, so a paced play of a version 2
// H.265 recording (codes 32 and 33) plays nothing: it says so and fails instead of a silent
// success.
TEST_F(UtilityCli, PacedPlaySaysWhatItLeftOut) {
  const auto frames = utilitytest::frames_of({32, 33, 33, 33});
  const fs::path recording = dir / "h265.rkv";
  ASSERT_TRUE(rkvtools::write_file(recording, rkvtools::build_recording(utilitytest::plan_of(2, frames))));
  const auto paced = run_cli({"play", recording.string(), "--paced", "--speed", "0"});
  EXPECT_EQ(paced.exit_code, 1);
  EXPECT_TRUE(paced.out.empty()) << paced.out;
  // The message gives the count of frames left out and their distinct codes, so the user knows why
  // nothing played.
  EXPECT_NE(paced.err.find("4 frame(s) of type 32, 33 left out"), std::string::npos) << paced.err;
  // The same file played pulled hands out all four frames and succeeds, which shows the failure
  // belongs to paced play alone.
  const auto pulled = run_cli({"play", recording.string()});
  EXPECT_EQ(pulled.exit_code, 0) << pulled.err;
  EXPECT_EQ(lines_of(pulled.out).size(), 4u);
}

TEST_F(UtilityCli, PlayFromTheMiddleStartsLater) {
  const fs::path recording = recorded();
  // A seek of 50 is the middle of the 1100 ms recording.
  const auto played = run_cli({"--json", "play", recording.string(), "--seek", "50"});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  const auto lines = lines_of(played.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 11u);
  // The key pictures are at 0, 400 and 800 ms, and a start from the middle must come no earlier
  // than 400 ms.
  EXPECT_GE(json_number(lines[0], "time_ms"), 400) << lines[0];
}

TEST_F(UtilityCli, RecoverLeavesTheRecordingAsItWas) {
  const fs::path recording = recorded();
  // The whole file is compared byte for byte, so any rewrite of an intact recording fails the
  // test.
  const std::string before = read_all(recording);
  const auto recovered = run_cli({"recover", recording.string()});
  EXPECT_EQ(recovered.exit_code, 0) << recovered.err;
  EXPECT_NE(recovered.out.find("unchanged"), std::string::npos) << recovered.out;
  EXPECT_EQ(read_all(recording), before);
}

TEST_F(UtilityCli, NameTableLookupLeavesTheFileAndAddKeepsTheFirstAddress) {
  const fs::path table = dir / "names.txt";
  // The table mixes CRLF and LF line ends and runs of spaces between the fields, and lookup must
  // read both.
  const std::string original = "camera1 192.168.1.20\r\ncamera2   192.168.1.21\n";
  write_all(table, original);

  const auto found = run_cli({"dns", "--table", table.string(), "lookup", "camera2"});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, "192.168.1.21\n");
  // The exact bytes are compared, so a lookup that normalised line ends would fail here.
  EXPECT_EQ(read_all(table), original) << "a lookup does not rewrite the user's file";

  const auto missing = run_cli({"dns", "--table", table.string(), "lookup", "camera3"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("camera3: not in"), std::string::npos) << missing.err;

  const auto added = run_cli({"dns", "--table", table.string(), "add", "camera3", "10.0.0.3"});
  EXPECT_EQ(added.exit_code, 0) << added.err;
  // Adding a name that is already in the table fails, and the message quotes the address already
  // there.
  const auto again = run_cli({"dns", "--table", table.string(), "add", "camera1", "10.9.9.9"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("192.168.1.20"), std::string::npos) << again.err;

  // With no action, dns lists the table: under --json one object per line, in file order, with the
  // added name last.
  const auto listed = run_cli({"--json", "dns", "--table", table.string()});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(lines_of(listed.out),
            (std::vector<std::string>{R"({"name":"camera1","address":"192.168.1.20"})",
                                      R"({"name":"camera2","address":"192.168.1.21"})",
                                      R"({"name":"camera3","address":"10.0.0.3"})"}));
}

// An add puts one line at the end of the table in the file's own line ends and keeps every other
// byte; a table it cannot add to correctly, or an address that is none, is refused unchanged.
TEST_F(UtilityCli, NameTableAddChangesOnlyWhatItAdds) {
  // Each case gives a table, the address to add as cam3, the expected exit status and the whole
  // file afterwards. An add follows the file's line ends, adds a missing last line end, and uses
  // CRLF when the file shows none. Refusals (1 for the table, 2 for a bad address) must leave
  // every byte as it was.
  struct Case {
    const char* name;
    std::string before;
    std::string address;
    int exit_code;
    std::string after;  // the whole file afterwards
  } const cases[] = {
      {"comment", "# cameras\ncam1 10.0.0.1\ncam2 10.0.0.2\n", "10.0.0.3", 0,
       "# cameras\ncam1 10.0.0.1\ncam2 10.0.0.2\ncam3 10.0.0.3\n"},
      {"duplicates", "cam1 10.0.0.1\r\ncam1 10.0.0.1\r\n", "10.0.0.3", 0,
       "cam1 10.0.0.1\r\ncam1 10.0.0.1\r\ncam3 10.0.0.3\r\n"},
      {"no_last_line_end", "a 1.1.1.1\nb 2.2.2.2", "10.0.0.3", 0,
       "a 1.1.1.1\nb 2.2.2.2\ncam3 10.0.0.3\n"},
      {"one_line", "a 1.1.1.1", "fe80::1", 0, "a 1.1.1.1\r\ncam3 fe80::1\r\n"},
      {"empty", "", "10.0.0.3", 0, "cam3 10.0.0.3\r\n"},
      {"word_without_address", "# a comment\ncam1 10.0.0.1\n", "10.0.0.3", 1,
       "# a comment\ncam1 10.0.0.1\n"},
      {"not_an_address", "a 1.1.1.1\n", "notanaddress", 2, "a 1.1.1.1\n"},
      {"name_and_number", "a 1.1.1.1\n", "10.0.0", 2, "a 1.1.1.1\n"},
  };
  for (const auto& c : cases) {
    // Labels each failure with the case name, because the loop runs all the cases in one test.
    SCOPED_TRACE(c.name);
    const fs::path table = dir / (std::string(c.name) + ".txt");
    write_all(table, c.before);
    const auto added = run_cli({"dns", "--table", table.string(), "add", "cam3", c.address});
    EXPECT_EQ(added.exit_code, c.exit_code) << added.err;
    EXPECT_EQ(read_all(table), c.after);
    // A refused add has nothing to look up.
    if (c.exit_code != 0) continue;
    const auto found = run_cli({"dns", "--table", table.string(), "lookup", "cam3"});
    // Lookup gives back the address as it was given, an IPv6 one included.
    EXPECT_EQ(found.out, c.address + "\n") << found.err;
  }
}

// Adds run at the same time: every one reported added is in the file, and of two adds of one
// name exactly one gets in, with its own address.
TEST_F(UtilityCli, NameTableAddsAtTheSameTimeAllGetIn) {
  const fs::path table = dir / "names.txt";
  // The CRLF table must keep its first two lines byte for byte under the concurrent adds.
  write_all(table, "# shared\r\nfirst 10.0.0.1\r\n");
  constexpr int kAdds = 20;
  // Each thread writes only its own slot, and the slots are read only after every join, so the
  // vector needs no lock.
  std::vector<clitest::run_t> runs(kAdds + 2);
  std::vector<std::thread> threads;
  for (int n = 0; n < kAdds + 2; ++n) {
    threads.emplace_back([&, n] {
      // Threads 0–19 add unique names cam0..cam19 with address 10.0.1.n. Threads 20 and 21 both
      // add "both", each with its own address.
      const std::string name = n < kAdds ? "cam" + std::to_string(n) : "both";
      runs[static_cast<std::size_t>(n)] = run_cli(
          {"dns", "--table", table.string(), "add", name, "10.0.1." + std::to_string(n)});
    });
  }
  for (auto& t : threads) t.join();
  const std::string text = read_all(table);
  // rfind with position 0 only matches at the start, so this checks that the original lines are
  // still first and unchanged.
  EXPECT_EQ(text.rfind("# shared\r\nfirst 10.0.0.1\r\n", 0), 0u) << text;
  for (int n = 0; n < kAdds; ++n) {
    EXPECT_EQ(runs[static_cast<std::size_t>(n)].exit_code, 0) << runs[static_cast<std::size_t>(n)].err;
    EXPECT_NE(text.find("cam" + std::to_string(n) + " 10.0.1." + std::to_string(n) + "\r\n"),
              std::string::npos)
        << n << " reported added, missing from\n" << text;
  }
  const auto& a = runs[kAdds];
  const auto& b = runs[kAdds + 1];
  // Adding the two bools counts the successes: exactly one of the two adds of "both" may succeed.
  EXPECT_EQ((a.exit_code == 0) + (b.exit_code == 0), 1) << a.err << b.err;
  const std::string winner = a.exit_code == 0 ? std::to_string(kAdds) : std::to_string(kAdds + 1);
  const std::string loser = a.exit_code == 0 ? std::to_string(kAdds + 1) : std::to_string(kAdds);
  EXPECT_NE(text.find("both 10.0.1." + winner + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("both 10.0.1." + loser), std::string::npos) << "a refused add is not in it";
  // 2 original lines + 20 unique adds + 1 "both" = 23 lines: no line lost, doubled or torn.
  EXPECT_EQ(lines_of(text).size(), static_cast<std::size_t>(2 + kAdds + 1));
}

#ifndef _WIN32
// The lookup works on a copy in the temporary folder: when that folder is full, the message
// names the folder and its reason, not the table, and no partial copy is left there.
TEST_F(UtilityCli, ALookupWithAFullTemporaryFolderNamesItAndLeavesNothingThere) {
  testsupport::SmallDisk disk(dir / "tmp", "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
  // The 60 KiB filler leaves at most 4 KiB on the 64 KiB tmpfs.
  write_all(dir / "tmp" / "filler", std::string(60 * 1024, 'x'));
  std::string text;
  // The 400 lines come to 8,870 bytes (17 fixed characters each, plus 1,090 digits of names and
  // 980 of addresses), so no copy of the table fits in what is left.
  for (int n = 0; n < 400; ++n) text += "camera-" + std::to_string(n) + " 10.1.1." + std::to_string(n % 250) + "\r\n";
  const fs::path table = dir / "names.txt";
  write_all(table, text);

  // The old value is copied into kept because a later setenv may overwrite the string getenv
  // returned.
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  // The tool is a child process and inherits TMPDIR, so setting it here points the tool's
  // temporary copy at the small disk.
  const auto found = run_cli({"dns", "--table", table.string(), "lookup", "camera-7"});
  // TMPDIR is restored before any check, so a failing check cannot leave it set for the tests that
  // follow.
  if (old) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(found.exit_code, 1);
  EXPECT_NE(found.err.find((dir / "tmp").string()), std::string::npos) << found.err;
  EXPECT_NE(found.err.find("No space left"), std::string::npos) << found.err;
  std::vector<std::string> left;
  // Only the filler may remain: a failed copy must be removed, not left half-written.
  for (const auto& entry : fs::directory_iterator(dir / "tmp")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"filler"});
  EXPECT_EQ(read_all(table), text);
}
#endif

TEST_F(UtilityCli, HelpSucceedsOnStandardOutput) {
  const auto help = run_cli({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Every subcommand must be named in the top-level help, on standard output, with exit 0.
  for (const char* command : {"info", "play", "record", "capture", "recover", "search", "set-ip",
                              "set-config", "push", "dns"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  const auto play_help = run_cli({"play", "--help"});
  EXPECT_EQ(play_help.exit_code, 0);
  // Each subcommand has its own help, and it names that subcommand's options.
  EXPECT_NE(play_help.out.find("--video-out"), std::string::npos);
}

struct bad_input_t {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  int exit_code;
  // A piece of text that standard error must contain.
  const char* says;
};

// Combines the CLI fixture, for the folder and the stream, with one bad_input_t per instance.
class BadInput : public UtilityCli, public ::testing::WithParamInterface<bad_input_t> {};

TEST_P(BadInput, GetsAClearMessageAndItsExitStatus) {
  // Files made for every case. damaged.rkv has a plausible start and then filler. noise.h264 has
  // no zero byte, so it holds no start code. clip.txt is a valid stream under an extension that
  // gives no codec. taken.rkv must survive every case.
  write_all(dir / "damaged.rkv", "rkv v3.0" + std::string(300, '\x7f'));
  write_all(dir / "noise.h264", std::string(500, '\x55'));
  write_all(dir / "clip.txt", as_text(stream));
  write_all(dir / "taken.rkv", "mine");
  std::vector<std::string> arguments;
  for (std::string a : GetParam().arguments) {
    // Only the first '@' in each argument is replaced, which is all these cases use.
    if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path().string());
    arguments.push_back(a);
  }
  const auto run = run_cli(arguments);
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
  // Checked after every case, not only the two that name taken.rkv as an output.
  EXPECT_EQ(read_all(dir / "taken.rkv"), "mine") << "a user's file is never overwritten";
}

// Exit 2 marks a wrong command line (unknown option, missing subcommand, out-of-range or
// incomplete values); exit 1 marks a command line that parsed but met a missing, damaged or
// existing file or an unusable server. The push cases need no network: a name under .invalid is
// reserved and never resolves, and an IPv6 address is refused before any connection. The last
// lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        bad_input_t{"missing_recording", {"info", "@/none.rkv"}, 1, "no such file"},
        bad_input_t{"folder_as_recording", {"info", "@"}, 1, "is a folder"},
        bad_input_t{"damaged_recording", {"play", "@/damaged.rkv"}, 1, "cannot open it: 0x20B0000"},
        bad_input_t{"unknown_option", {"info", "--frobnicate", "@/damaged.rkv"}, 2, "frobnicate"},
        bad_input_t{"no_subcommand", {}, 2, "subcommand"},
        bad_input_t{"speed_without_paced", {"play", "@/damaged.rkv", "--speed", "2"}, 2, "--paced"},
        bad_input_t{"seek_out_of_range", {"play", "@/damaged.rkv", "--seek", "150"}, 2, "--seek"},
        bad_input_t{"codec_unknown", {"record", "@/clip.txt", "@/new.rkv"}, 2, "--codec"},
        bad_input_t{"no_access_unit", {"record", "@/noise.h264", "@/new.rkv"}, 1, "no H.264 access unit"},
        bad_input_t{"recording_exists", {"record", "@/clip.txt", "@/taken.rkv", "--codec", "h264"}, 1,
                    "exists already"},
        bad_input_t{"video_out_exists", {"play", "@/damaged.rkv", "--video-out", "@/taken.rkv"}, 1,
                    "exists already"},
        bad_input_t{"missing_stream", {"record", "@/none.h264", "@/new.rkv"}, 1, "cannot read"},
        bad_input_t{"server_without_port", {"push", "--server", "localhost", "--sn", "A"}, 2, "HOST:PORT"},
        bad_input_t{"server_not_resolving",
                    {"push", "--server", "no-such-host.invalid:9000", "--sn", "A", "--for", "1"}, 1,
                    "does not resolve"},
        bad_input_t{"server_ipv6", {"push", "--server", "[::1]:9000", "--sn", "A", "--for", "1"}, 1,
                    "IPv4 only"},
        bad_input_t{"empty_serial", {"push", "--server", "127.0.0.1:9000", "--sn", "", "--for", "1"}, 2,
                    "--sn"},
        bad_input_t{"missing_table", {"dns", "--table", "@/none.txt", "lookup", "x"}, 1, "no such file"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
