// StreamPacker and the converter with the real ffmpeg reading what they write: every picture
// of the recording present and decodable, and the video as long as the recording.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/converter/video_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "tests/support/shell.h"
#endif
#include "tests/support/tool_folder.h"

namespace {

#ifndef _WIN32

using rkvtools::Bytes;
using rkvtools::Codec;
using testsupport::Form;
using testsupport::run_program;

// Skips each test when VideoTools::find returns nothing; otherwise tools_ holds the ffmpeg tools
// that are found, for encoding and probing.
class RealVideo : public testing::Test {
 protected:
  void SetUp() override {
    auto found = testsupport::VideoTools::find();
    if (!found) GTEST_SKIP() << "no ffmpeg";
    tools_ = *found;
  }
  platform::Path write(const std::string& name, const rkvtools::RecordingPlan& plan) {
    const auto path = dir_ / name;
    EXPECT_TRUE(rkvtools::write_file(path, rkvtools::build_recording(plan)));
    return path;
  }
  testsupport::ProgramResult pack(const platform::Path& recording, const platform::Path& output) {
    return run_program(testsupport::built_program("StreamPacker"), {recording.wstring(), output.wstring()});
  }
  // Returns bare file names, sorted, so that a test can compare the folder with a fixed list.
  std::vector<platform::Path> files_in_folder() const {
    std::vector<platform::Path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  testsupport::VideoTools tools_;
  testsupport::TempDir dir_;
};

TEST_F(RealVideo, EveryVersionFormAndRateIntoEveryContainer) {
  constexpr int kFrames = 20;
  for (const Codec codec : {Codec::h264, Codec::h265}) {
    // encode_clip leaves clip.h264 or clip.h265 in the folder, which is why those names appear in
    // the final listing.
    const auto units = testsupport::encode_clip(tools_, dir_.path(), codec, kFrames);
    ASSERT_EQ(units.size(), static_cast<std::size_t>(kFrames));
    struct Kind {
      int version;
      Form form;
    };
    // Versions 1 to 3 in the form a camera writes them, and version 3 also in the recorder's form.
    for (const Kind kind : {Kind{1, Form::camera}, Kind{2, Form::camera}, Kind{3, Form::camera}, Kind{3, Form::recorder}}) {
      for (const int fps : {25, 10}) {
        const auto recording = write("cam.rkv", testsupport::recording_plan(units, codec, kind.version, kind.form, fps));
        for (const char* extension : {".avi", ".mp4", ".mkv"}) {
          const std::string name = std::string(codec == Codec::h264 ? "h264" : "h265") + " v" +
                                   std::to_string(kind.version) + (kind.form == Form::recorder ? " recorder " : " ") +
                                   std::to_string(fps) + " fps" + extension;
          SCOPED_TRACE(name);
          const auto output = dir_ / ("out" + std::string(extension));
          const auto packed = pack(recording, output);
          ASSERT_EQ(packed.exit_code, 0) << packed.out;
          // The packer's last line is the 100 % progress marker, named after the recording's stem,
          // cam.
          EXPECT_EQ(testsupport::lines_of(packed.out).back(), "@@[cv]+cam>##<Progress:100");
          const auto seen = testsupport::probe(tools_, output);
          EXPECT_EQ(seen.codec, codec == Codec::h264 ? "h264" : "hevc");
          EXPECT_EQ(seen.frames, kFrames);
          // The duration must match frames over rate within one frame interval: 20 frames at 10
          // fps must last 2.0 s, give or take 0.101 s.
          EXPECT_NEAR(seen.duration, static_cast<double>(kFrames) / fps, 1.0 / fps + 1e-3);
          EXPECT_EQ(seen.decode_exit, 0);
          EXPECT_EQ(seen.decode_errors, "");
          // Removing each output keeps the next container's run from meeting an earlier file, and
          // lets the final listing hold only the fixtures.
          std::filesystem::remove(output);
        }
      }
    }
  }
  // Nothing but the fixtures is left: no unfinished output.
  EXPECT_EQ(files_in_folder(), (std::vector<platform::Path>{"cam.rkv", "clip.h264", "clip.h265"}));
}

// 10 s of pictures, 20 s without any, 10 s more: the video lasts 40 s in every container.
TEST_F(RealVideo, AGapKeepsTheRecordingsTimeline) {
  constexpr int kFps = 10;
  const auto units = testsupport::encode_clip(tools_, dir_.path(), Codec::h264, 200, 50);
  ASSERT_EQ(units.size(), 200u);
  // A gap of 20000 before frame 100: 100 frames at 10 fps fill 10 s, the gap adds 20 s and the
  // last 100 frames 10 s more, 40 s in all.
  const auto recording = write("gap.rkv", testsupport::recording_plan(units, Codec::h264, 2, Form::camera, kFps, 100, 20000));
  for (const char* extension : {".avi", ".mp4", ".mkv"}) {
    SCOPED_TRACE(extension);
    const auto output = dir_ / ("gap" + std::string(extension));
    ASSERT_EQ(pack(recording, output).exit_code, 0);
    const auto seen = testsupport::probe(tools_, output);
    EXPECT_EQ(seen.frames, 200);
    EXPECT_NEAR(seen.duration, 40.0, 1.0 / kFps + 1e-3);
    EXPECT_EQ(seen.decode_errors, "");
  }
}

// Access units without parameter sets tell no codec: no guess, a failure, and the file that
// was there keeps its bytes.
TEST_F(RealVideo, NoParameterSetsFailsAndLeavesTheOutputAsItWas) {
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  // Every frame has code 1 and the same payload from make_payload, so nothing in the video names a
  // codec.
  for (std::uint64_t i = 0; i < 10; ++i) plan.frames.push_back({1, i * 40, rkvtools::make_payload(200, 7), {}});
  const auto recording = write("odd.rkv", plan);
  const auto output = dir_ / "odd.avi";
  // An existing output must come through a failed run unchanged, and no other file may be left
  // behind.
  testsupport::write_all(output, "precious");
  const auto packed = pack(recording, output);
  EXPECT_EQ(packed.exit_code, 1);
  EXPECT_EQ(testsupport::lines_of(packed.out).back(), "@@[cv]-no H.264 or H.265 parameter sets in the recording's video");
  EXPECT_EQ(testsupport::read_all(output), "precious");
  EXPECT_EQ(files_in_folder(), (std::vector<platform::Path>{"odd.avi", "odd.rkv"}));

  // The recording itself as the output is refused before anything is written.
  const std::string before = testsupport::read_all(recording);
  // Passing the recording as its own output must fail without touching the recording.
  EXPECT_EQ(pack(recording, recording).exit_code, 1);
  EXPECT_EQ(testsupport::read_all(recording), before);
}

// The converter as a user runs it, with its real tools beside it.
class Converter : public RealVideo {
 protected:
  void SetUp() override {
    RealVideo::SetUp();
    // If the base SetUp skipped, no tools are installed and the test body does not run.
    if (IsSkipped()) return;
    cli_ = folder_.install("reelwright-cli", "reelwright-cli");
    folder_.install("StreamPacker", "StreamPacker");
  }
  testsupport::ToolFolder folder_;
  platform::Path cli_;
};

TEST_F(Converter, H265OfTheRecorderIsReencodedAtItsRateAndCloseToTheSource) {
  constexpr int kFrames = 30, kFps = 10;
  const auto units = testsupport::encode_clip(tools_, dir_.path(), Codec::h265, kFrames, 10, "320x240");
  const auto recording = write("cam.rkv", testsupport::recording_plan(units, Codec::h265, 3, Form::recorder, kFps));
  // The user's files beside the recording, with the names the converter's stream file has used.
  testsupport::write_all(dir_ / "cam.rkv.txt", "notes");
  // With cam.rkv.h265 already taken by the user, the converter must put its stream file elsewhere
  // and still leave this file as it was.
  testsupport::write_all(dir_ / "cam.rkv.h265", "mine");

  // Two runs over the same folder: the second, with --keep-h265, replaces the cam.avi of the
  // first.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-h265" : "re-encoded");
    std::vector<std::wstring> arguments = {recording.wstring()};
    if (keep) arguments.insert(arguments.begin(), L"--keep-h265");
    const auto converted = run_program(cli_, arguments);
    ASSERT_EQ(converted.exit_code, 0) << converted.out;
    const auto seen = testsupport::probe(tools_, dir_ / "cam.avi");
    // With --keep-h265 the H.265 stream is copied into the AVI; without it the AVI holds a
    // re-encoding as MPEG-4.
    EXPECT_EQ(seen.codec, keep ? "hevc" : "mpeg4");
    EXPECT_EQ(seen.frames, kFrames);
    EXPECT_NEAR(seen.duration, static_cast<double>(kFrames) / kFps, 1.0 / kFps + 1e-3);
    EXPECT_EQ(seen.decode_errors, "");
    // A copied stream must match the source almost exactly, at least 99 dB mean PSNR; a re-encoded
    // one needs at least 40 dB.
    EXPECT_GE(testsupport::mean_psnr(tools_, dir_ / "cam.avi", dir_ / "clip.h265", kFps), keep ? 99.0 : 40.0);
    EXPECT_EQ(testsupport::read_all(dir_ / "cam.rkv.txt"), "notes");
    EXPECT_EQ(testsupport::read_all(dir_ / "cam.rkv.h265"), "mine");
    // No stream file and no partial output of the converter is left beside the recording.
    EXPECT_EQ(files_in_folder(),
              (std::vector<platform::Path>{"cam.avi", "cam.rkv", "cam.rkv.h265", "cam.rkv.txt", "clip.h265"}));
  }
}

TEST_F(Converter, AnUndecodableRecordingEndsCrossedWithThePackersReason) {
  rkvtools::RecordingPlan plan;
  plan.version = 2;
  // Code 2 frames from time 1000 on, with payloads holding no parameter sets, so the packer fails.
  for (std::uint64_t i = 0; i < 10; ++i) plan.frames.push_back({2, 1000 + i * 40, rkvtools::make_payload(200, 3), {}});
  const auto recording = write("bad.rkv", plan);
  testsupport::write_all(dir_ / "bad.avi", "earlier");
  const auto converted = run_program(cli_, {recording.wstring()});
  EXPECT_EQ(converted.exit_code, 1);
  // The packer's reason reaches the converter's output after the 错误信息: prefix, and the last line
  // marks the file with ×.
  EXPECT_NE(converted.out.find("错误信息:no H.264 or H.265 parameter sets"), std::string::npos) << converted.out;
  EXPECT_EQ(testsupport::lines_of(converted.out).back(), "bad.rkv\t×");
  EXPECT_EQ(testsupport::read_all(dir_ / "bad.avi"), "earlier");
  EXPECT_EQ(files_in_folder(), (std::vector<platform::Path>{"bad.avi", "bad.rkv"}));
}

// Ctrl-C (SIGINT to the converter alone) while ffmpeg has begun its AVI: the tool is stopped,
// its partial AVI and the stream file go, and the converter ends with 130.
TEST_F(Converter, AnInterruptedRunLeavesNoPartialFile) {
  folder_.install("fake_tool", "ffmpeg");
  folder_.script("ffmpeg", "avi\nhang\n");
  const auto units = testsupport::encode_clip(tools_, dir_.path(), Codec::h265, 10);
  const auto recording = write("cam.rkv", testsupport::recording_plan(units, Codec::h265, 2, Form::camera, 25));
  const auto avi = dir_ / "cam.avi";
  // The shell starts the converter in the background, waits up to 100 tries of 0.1 s for cam.avi
  // to appear, sends SIGINT to the converter's process only, then prints its exit status.
  const std::string command = testsupport::quoted(cli_.string()) + " " + testsupport::quoted(recording.string()) +
                              " >/dev/null & pid=$!; for i in $(seq 100); do [ -e " + testsupport::quoted(avi.string()) +
                              " ] && break; sleep 0.1; done; kill -INT $pid; wait $pid; echo \"exit $?\"";
  const auto result = testsupport::shell(command);
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_NE(result.out.find("exit 130"), std::string::npos) << result.out;
  // Only the fixtures remain: neither cam.avi nor a stream file outlives the interrupt.
  EXPECT_EQ(files_in_folder(), (std::vector<platform::Path>{"cam.rkv", "clip.h265"}));
}

#endif

}  // namespace
