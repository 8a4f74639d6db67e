// utility-cli with outside things, on Linux: capture decodes a clip the installed ffmpeg encodes
// and is compared with ffmpeg's own picture; push talks to a push server simulated on loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_folder.h"
#include "platform/text.h"
#include "tests/utility/cli/cli_runner.h"
#include "tests/utility/network/push_server.h"
#include "utility/formats/push_header.h"

namespace {

namespace fs = std::filesystem;
using clitest::run_cli;
using testsupport::lines_of;
using testsupport::read_all;

template <class T>
T field_at(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Mean absolute difference of the colour bytes of two BGRA pictures of the same size.
double mean_difference(const std::string& a, const std::string& b) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (i % 4 == 3) continue;  // alpha
    sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) -
                    static_cast<int>(static_cast<unsigned char>(b[i])));
    ++n;
  }
  return n ? sum / static_cast<double>(n) : 1e9;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two seconds of a moving test picture with B-frames, so the decoder reorders.
    const std::string encode = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                               "testsrc=size=160x120:rate=25 -t 2 -pix_fmt yuv420p -c:v libx264 "
                               "-bf 2 -g 25 -f h264 '" + (dir / "clip.h264").string() + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const auto made = run_cli({"record", (dir / "clip.h264").string(), (dir / "cam.rkv").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // ffmpeg's own picture n of the clip, as BGRA rows.
  std::string reference_picture(int n) {
    const fs::path raw = dir / ("ref" + std::to_string(n) + ".raw");
    const std::string extract = "ffmpeg -nostdin -loglevel error -y -i '" +
                                (dir / "clip.h264").string() + "' -vf 'select=eq(n\\," +
                                std::to_string(n) + ")' -frames:v 1 -pix_fmt bgra -f rawvideo '" +
                                raw.string() + "'";
    EXPECT_EQ(std::system(extract.c_str()), 0);
    return read_all(raw);
  }

  testsupport::TempDir dir;
};

TEST_F(CaptureTest, TheBmpHoldsThePictureShownAtThatTime) {
  const auto captured = run_cli({"--json", "capture", (dir / "cam.rkv").string(), "--at", "1.0",
                                 (dir / "at1.bmp").string()});
  ASSERT_EQ(captured.exit_code, 0) << captured.err;
  EXPECT_NE(captured.out.find("\"time_ms\":1000"), std::string::npos) << captured.out;

  const std::string bmp = read_all(dir / "at1.bmp");
  ASSERT_EQ(bmp.size(), 54u + 160u * 120u * 4u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(field_at<std::int32_t>(bmp, 18), 160);
  EXPECT_EQ(field_at<std::int32_t>(bmp, 22), -120) << "rows from the top";
  EXPECT_EQ(field_at<std::uint16_t>(bmp, 28), 32);
  const std::string pixels = bmp.substr(54);

  // Picture 25 is the one shown at 1.0 s; its neighbours a few pictures off differ clearly.
  const double same = mean_difference(pixels, reference_picture(25));
  const double other = mean_difference(pixels, reference_picture(20));
  EXPECT_LT(same, 3.0) << "colour conversions differ by a little, not more";
  EXPECT_GT(other, same * 2) << "the picture of another time is further off";
}

TEST_F(CaptureTest, RefusesATimePastTheEndAndATakenFile) {
  const auto late = run_cli({"capture", (dir / "cam.rkv").string(), "--at", "9",
                             (dir / "late.bmp").string()});
  EXPECT_EQ(late.exit_code, 1);
  EXPECT_NE(late.err.find("past the end"), std::string::npos) << late.err;
  EXPECT_FALSE(fs::exists(dir / "late.bmp"));

  std::ofstream(dir / "mine.bmp") << "mine";
  const auto taken = run_cli({"capture", (dir / "cam.rkv").string(), "--at", "0",
                              (dir / "mine.bmp").string()});
  EXPECT_EQ(taken.exit_code, 1);
  EXPECT_EQ(read_all(dir / "mine.bmp"), "mine");
}

// Recordings of every version, H.264 and H.265, made by rkvgen from clips ffmpeg encodes: the
// capture feeds every picture the version codes (versions 1 and 2 store 0 to 2, or 32 and 33
// for H.265) and shows the picture of the time asked, the last one included.
TEST(CaptureVersions, EveryVersionAndCodecShowsThePictureOfTheTimeAsked) {
  testsupport::TempDir dir;
  for (const std::string codec : {"h264", "h265"}) {
    const fs::path clip = dir / ("clip." + codec);
    const std::string encoder = codec == "h264" ? "libx264 -x264-params aud=1"
                                                : "libx265 -x265-params aud=1:log-level=error";
    const std::string encode = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                               "testsrc=size=160x120:rate=25 -t 2 -pix_fmt yuv420p -bf 0 -g 25 "
                               "-c:v " + encoder + " '" + clip.string() + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const auto reference = [&](int n) {
      const fs::path raw = dir / ("ref" + codec + std::to_string(n) + ".raw");
      const std::string extract = "ffmpeg -nostdin -loglevel error -y -i '" + clip.string() +
                                  "' -vf 'select=eq(n\\," + std::to_string(n) +
                                  ")' -frames:v 1 -pix_fmt bgra -f rawvideo '" + raw.string() + "'";
      EXPECT_EQ(std::system(extract.c_str()), 0);
      return read_all(raw);
    };
    for (const int version : {1, 2, 3}) {
      SCOPED_TRACE(codec + " version " + std::to_string(version));
      const fs::path recording = dir / (codec + std::to_string(version) + ".rkv");
      const auto made = testsupport::run_program(
          testsupport::built_program("rkvgen"),
          {L"--version", std::to_wstring(version), L"--codec", platform::wide_from_utf8(codec),
           clip.wstring(), recording.wstring()},
          true);
      ASSERT_EQ(made.exit_code, 0) << made.out;
      // A version 1 header gives its length in whole seconds (1 s here): its last picture
      // lies past that.
      for (const int picture : {25, 49}) {
        if (version == 1 && picture == 49) continue;
        const fs::path bmp = dir / (codec + std::to_string(version) + "-" + std::to_string(picture) + ".bmp");
        const auto captured = run_cli({"--json", "capture", recording.string(), "--at",
                                       std::to_string(picture * 0.04), bmp.string()});
        ASSERT_EQ(captured.exit_code, 0) << captured.err;
        EXPECT_NE(captured.out.find("\"time_ms\":" + std::to_string(picture * 40)), std::string::npos)
            << captured.out;
        const std::string pixels = read_all(bmp).substr(54);
        const double same = mean_difference(pixels, reference(picture));
        EXPECT_LT(same, 3.0) << picture;
        EXPECT_GT(mean_difference(pixels, reference(picture - 5)), same * 2) << picture;
      }
    }
  }
}

// A full-range clip (yuvj420p, as IP cameras often send): the grey it holds is the grey the
// picture shows, in every format that carries colour bytes the same way.
TEST(CaptureRange, AFullRangeClipKeepsItsGrey) {
  testsupport::TempDir dir;
  for (const char* range : {"yuvj420p", "yuv420p"}) {
    SCOPED_TRACE(range);
    const fs::path clip = dir / (std::string(range) + ".h264");
    const std::string encode = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                           "color=c=0x404040:size=64x48:rate=25 -t 0.2 "
                                           "-vf scale=out_range=") +
                               (std::string(range) == "yuvj420p" ? "full" : "tv") + " -pix_fmt " +
                               range + " -c:v libx264 -qp 0 '" + clip.string() + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0);
    const fs::path recording = dir / (std::string(range) + ".rkv");
    const auto made = run_cli({"record", clip.string(), recording.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const fs::path bmp = dir / (std::string(range) + ".bmp");
    const auto captured = run_cli({"capture", recording.string(), "--at", "0", bmp.string()});
    ASSERT_EQ(captured.exit_code, 0) << captured.err;
    const std::string pixels = read_all(bmp).substr(54);
    ASSERT_FALSE(pixels.empty());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (i % 4 == 3) continue;
      ASSERT_NEAR(static_cast<unsigned char>(pixels[i]), 64, 2) << "byte " << i;
    }
  }
}

TEST(PushCommand, ShowsTheStatesAndTheMessageAndAcknowledgesIt) {
  pushtest::push_server_t server;
  clitest::run_t run;
  std::thread cli([&] {
    run = run_cli({"--json", "push", "--server", "127.0.0.1:" + std::to_string(server.port()),
                   "--sn", "ABC123", "--for", "2"});
  });
  const auto heartbeat = server.receive_type(utility::kPushHeartbeat);
  ASSERT_TRUE(heartbeat.has_value());
  EXPECT_EQ(heartbeat->header()->word, 0u) << "the first heartbeat carries sequence 0";
  server.send(heartbeat->from, pushtest::push_datagram(utility::kPushMessage, 41, "ABC123",
                                                       pushtest::push_text("Motion", "ABC123", "2")));
  const auto ack = server.receive_type(utility::kPushAcknowledgement);
  cli.join();
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->header()->word, 41u);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_NE(lines[0].find("\"event\":\"started\""), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], R"({"event":"message","text":"Motion","sn":"ABC123","channel":2})");
  EXPECT_EQ(lines[2], R"({"event":"stopped"})");
}

// Whatever bytes a server puts in a message, every --json line is UTF-8 JSON (read here by
// Python's own JSON reader, strict about the encoding): what is UTF-8 stays, every other byte
// becomes an escape of its own (\u00XX), so nothing the server sent is lost.
TEST(PushCommand, EveryJsonLineIsUtf8JsonWhateverBytesTheServerSends) {
  if (std::system("python3 -c 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
  pushtest::push_server_t server;
  clitest::run_t run;
  std::thread cli([&] {
    run = run_cli({"--json", "push", "--server", "127.0.0.1:" + std::to_string(server.port()),
                   "--sn", "ABC123", "--for", "2"});
  });
  const auto heartbeat = server.receive_type(utility::kPushHeartbeat);
  ASSERT_TRUE(heartbeat.has_value());
  const std::string alerts[] = {"caf\xC3\xA9 \"q\"", "\xFF\xFE\x01", "cut \xE2\x82",
                                "\xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80"};
  std::uint32_t word = 50;
  for (const auto& alert : alerts) {
    server.send(heartbeat->from,
                pushtest::push_datagram(utility::kPushMessage, ++word, "ABC123",
                                        pushtest::push_text(alert, "AB\xFF", "3")));
    ASSERT_TRUE(server.receive_type(utility::kPushAcknowledgement)) << word;
  }
  cli.join();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  testsupport::TempDir dir;
  const auto out = dir / "out.jsonl";
  std::ofstream(out, std::ios::binary) << run.out;
  const std::string check =
      "python3 -c \"import json,sys\n"
      "lines=open(sys.argv[1],encoding='utf-8',errors='strict').read().splitlines()\n"
      "texts=[json.loads(l)['text'] for l in lines if json.loads(l)['event']=='message']\n"
      "assert texts[0]=='caf\\u00e9 \\\"q\\\"', texts[0]\n"
      "assert texts[1]=='\\u00ff\\u00fe\\u0001', texts[1]\n"
      "assert texts[2]=='cut \\u00e2\\u0082', texts[2]\n"
      "assert texts[3]=='\\u00ed\\u00a0\\u0080 \\u00c0\\u00af \\u00f4\\u0090\\u0080\\u0080', texts[3]\n"
      "assert len(texts)==4, texts\n"
      "\" " + out.string();
  EXPECT_EQ(std::system(check.c_str()), 0) << run.out;
}

}  // namespace
