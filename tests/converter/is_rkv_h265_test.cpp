/*
 * Writes small recordings with the rkvtools writer and runs IsRkvH265 on them with its console
 * output captured. Each test checks the returned flag, which the cases expect to be true only for
 * H.265, the base name left in the shared JobState, the stream file written beside the recording
 * from the records' payloads, and the lines logged. Cases cover frame codes against parameter sets
 * in the payload, files already beside the recording, paths without an extension, a missing file,
 * non-ASCII names and, outside Windows, a real libx265 stream.
 */
#include "converter/core/is_rkv_h265.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "tools/rkvwriter/access_units.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

using rkvtools::Bytes;
using testsupport::Captured;
using testsupport::capture_output;

class IsRkvH265Test : public testing::Test {
 protected:
  // Creates the parent folders first so that relative paths with folders, such as "a.b/clip.rkv",
  // can be written, and returns the wide path that the functions under test take.
  std::wstring write(const std::wstring& relative, int version, std::vector<rkvtools::FramePlan> frames) {
    const platform::Path path = dir_ / platform::path_from_wide(relative);
    std::filesystem::create_directories(path.parent_path());
    rkvtools::RecordingPlan plan;
    plan.version = version;
    plan.frames = std::move(frames);
    EXPECT_TRUE(rkvtools::write_file(path, rkvtools::build_recording(plan)));
    return platform::wide_from_path(path);
  }
  bool run(const std::wstring& path) {
    return capture_output([&] { return IsRkvH265(path, state_); }, output_);
  }
  static bool exists(const std::wstring& path) {
    return std::filesystem::exists(platform::path_from_wide(path));
  }
  static Bytes contents(const std::wstring& path) { return rkvtools::read_file(platform::path_from_wide(path)); }

  testsupport::TempDir dir_;
  // One JobState serves every run within a test, so the base name one run sets is what the next
  // run sees unless that run changes it.
  JobState state_;
  Captured output_;
};

TEST_F(IsRkvH265Test, H265RecordingLeavesItsStreamAndBaseName) {
  const Bytes first = rkvtools::make_payload(21, 1), second = rkvtools::make_payload(9, 2);
  const std::wstring path = write(L"a.b/clip.rkv", 2, {{33, 0, first, {}}, {34, 40, second, {}}});
  EXPECT_TRUE(run(path));
  EXPECT_EQ(state_.current_base_name(), L"clip");
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  // The stream file is the payloads joined in record order: the 21 bytes of the first, then the 9
  // of the second.
  EXPECT_EQ(contents(path + L".h265"), expected);  // starts with the first record's payload

  const std::string shown = platform::display_text(platform::path_from_wide(path));
  EXPECT_EQ(output_.out.rfind("[CReelwrightDlg::IsRkvH265:", 0), 0u);
  EXPECT_NE(output_.out.find("]: Open " + shown + "\n\n"), std::string::npos) << output_.out;
}

TEST_F(IsRkvH265Test, H264RecordingStillLeavesItsStreamFile) {
  const Bytes payload = rkvtools::make_payload(40, 1);
  const std::wstring path = write(L"cam1.rkv", 3, {{0, 0, payload, {}}, {2, 40, payload, {}}});
  // H.264 codes make the call return false, but the stream is still written: two 40-byte payloads
  // give 80 bytes.
  EXPECT_FALSE(run(path));
  EXPECT_EQ(contents(path + L".h265").size(), 80u);
  EXPECT_EQ(state_.current_base_name(), L"cam1");
}

// Files beside the recording are the user's: they keep their bytes, and the stream takes the
// next free name.
TEST_F(IsRkvH265Test, FilesBesideTheRecordingKeepTheirBytes) {
  const Bytes payload = rkvtools::make_payload(40, 1);
  const std::wstring path = write(L"cam2.rkv", 2, {{0, 0, payload, {}}});
  const Bytes user_stream(1000, 7), user_text(10, 8), user_second(5, 9);
  rkvtools::write_file(platform::path_from_wide(path + L".h265"), user_stream);
  rkvtools::write_file(platform::path_from_wide(path + L".txt"), user_text);
  // With .h265 and .2.h265 already taken, the stream must go to .3.h265; the .txt file checks that
  // unrelated neighbours are left alone as well.
  rkvtools::write_file(platform::path_from_wide(path + L".2.h265"), user_second);
  RecordingWalk walk;
  // WalkRkv is called directly to see which stream path it chose; the lambda returns true only to
  // fit capture_output.
  capture_output([&] { walk = WalkRkv(path, state_); return true; }, output_);
  EXPECT_EQ(contents(path + L".h265"), user_stream);
  EXPECT_EQ(contents(path + L".txt"), user_text);
  EXPECT_EQ(contents(path + L".2.h265"), user_second);
  EXPECT_EQ(walk.stream_path, path + L".3.h265");
  EXPECT_EQ(contents(walk.stream_path), payload);
  EXPECT_TRUE(walk.stream_complete);
}

// The plug-in's recorder writes H.265 under the codes of any other video (key pictures 1,
// others 0): the parameter sets in the payloads tell.
TEST_F(IsRkvH265Test, H265IsToldByTheStreamAsWell) {
  auto unit = [](std::uint8_t first, std::uint8_t second) {
    Bytes bytes = rkvtools::make_payload(30, first);
    // The cases differ only in these two bytes of the first payload.
    bytes[4] = first;
    bytes[5] = second;
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes first;
    bool h265;
  };
  const Case cases[] = {{"H.265 parameter sets", unit(0x40, 0x01), true},
                        {"H.264 parameter sets", unit(0x67, 0x42), false},
                        {"no parameter sets", unit(0x02, 0x01), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Codes 1 then 0 are the same in every case, so only the first payload's bytes can decide the
    // result.
    const std::wstring path = write(L"recorder.rkv", 3, {{1, 0, c.first, {}}, {0, 100, unit(0x02, 0x01), {}}});
    EXPECT_EQ(run(path), c.h265);
    // The same recording path is reused, so the stream file is removed between cases; otherwise
    // the next run would find .h265 taken and move on to a numbered name.
    std::filesystem::remove(platform::path_from_wide(path + L".h265"));
  }
}

TEST_F(IsRkvH265Test, PathWithoutExtensionIsRefusedAndChangesNothing) {
  state_.set_current_base_name(L"previous");
  // The second path has a dot only in its folder name, which must not count as the recording's
  // extension.
  for (const std::wstring relative : {L"noext", L"dir.d/noext"}) {
    const std::wstring path = write(relative, 2, {{33, 0, rkvtools::make_payload(8, 0), {}}});
    EXPECT_FALSE(run(path));
    EXPECT_NE(output_.out.find("]: Error filename suffix.\n\n"), std::string::npos) << output_.out;
    EXPECT_FALSE(exists(path + L".h265"));
    EXPECT_EQ(state_.current_base_name(), L"previous");
  }
}

TEST_F(IsRkvH265Test, MissingRecordingReportsTheFailedOpen) {
  const std::wstring path = platform::wide_from_path(dir_ / "gone.rkv");
  EXPECT_FALSE(run(path));
  const std::string shown = platform::display_text(platform::path_from_wide(path));
  EXPECT_NE(output_.out.find("]: Open " + shown + " failed!\n\n"), std::string::npos) << output_.out;
  EXPECT_NE(output_.err.find("Open file " + shown + " failed.\n"), std::string::npos);
  EXPECT_FALSE(exists(path + L".h265"));
  // Unlike a refused name, a missing file still sets the base name, here "gone", before the open
  // fails.
  EXPECT_EQ(state_.current_base_name(), L"gone");
}

TEST_F(IsRkvH265Test, NonAsciiPathsWork) {
#ifdef _WIN32
  const std::wstring name = L"前门 'ü'";  // Windows names cannot hold quotation marks
#else
  const std::wstring name = L"前门 \"ü\"";
#endif
  const std::wstring path = write(L"录像 目录/" + name + L".rkv", 3, {{32, 0, rkvtools::make_payload(7, 0), {}}});
  EXPECT_TRUE(run(path));
  EXPECT_EQ(state_.current_base_name(), name);
  EXPECT_EQ(contents(path + L".h265").size(), 7u);
}

#ifndef _WIN32
// A real H.265 clip made by ffmpeg, wrapped with odd payload lengths into version 3: the stream
// copied out must be the encoder's stream byte for byte.
TEST_F(IsRkvH265Test, RealEncoderStreamComesOutUnchanged) {
  const platform::Path es = dir_ / "clip.h265";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 30 "
      "-c:v libx265 -x265-params aud=1:log-level=error -f hevc '" + es.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg with libx265 is needed";
  const Bytes stream = rkvtools::read_file(es);
  const auto units = rkvtools::split_access_units(stream, rkvtools::Codec::h265);
  ASSERT_EQ(units.size(), 30u);

  std::vector<rkvtools::FramePlan> frames;
  bool odd_length = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A unit whose length is not a multiple of 4 makes the writer pad its record, so the
    // byte-for-byte check below shows that the padding is not copied into the stream.
    odd_length |= units[i].size() % 4 != 0;
    // Key access units get code 32 and the others 33, with times 40 apart.
    frames.push_back({rkvtools::is_key_access_unit(units[i], rkvtools::Codec::h265) ? 32u : 33u, i * 40,
                      units[i], {}});
  }
  ASSERT_TRUE(odd_length) << "the clip should exercise padding";
  const std::wstring path = write(L"real.rkv", 3, std::move(frames));
  EXPECT_TRUE(run(path));
  EXPECT_EQ(contents(path + L".h265"), stream);
}
#endif

}  // namespace
