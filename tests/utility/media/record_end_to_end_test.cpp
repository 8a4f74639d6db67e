// The recorder and the capture with the real tools around them: a clip encoded by ffmpeg is
// recorded through the component and converted to AVI by reelwright-cli; a picture ffmpeg
// decodes from the clip goes through the bitmap type and the capture into BMP files that
// ffmpeg reads back with the right size and colours. There is no ffmpeg under Wine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "converter/core/tool_paths.h"
#include "platform/text.h"
#include "tests/companions/yuvbitmap/bitmap_client.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_folder.h"
#include "tests/utility/media/capture_client.h"
#include "tests/utility/media/recorder_client.h"
#include "tests/utility/media/recording_file.h"
#include "tools/rkvwriter/access_units.h"
#include "utility/components.h"

namespace {

namespace status = utility::status;
using testsupport::run_program;

constexpr int kFrames = 50;
constexpr int kWidth = 160, kHeight = 120;

#ifndef _WIN32
std::wstring wide(const std::filesystem::path& path) { return path.wstring(); }
#endif

TEST(RecordEndToEnd, AClipRecordedThroughTheComponentConvertsAndAPictureCapturesToBmp) {
#ifdef _WIN32
  GTEST_SKIP() << "needs the real ffmpeg";
#else
  const auto ffmpeg = find_ffmpeg(platform::executable_directory());
  const auto ffprobe = ffmpeg.parent_path() / "ffprobe";
  if (!std::filesystem::exists(ffmpeg) || !std::filesystem::exists(ffprobe)) GTEST_SKIP() << "no ffmpeg";
  testsupport::ToolFolder tools;
  const auto cli = tools.install("reelwright-cli", "reelwright-cli");
  tools.install("StreamPacker", "StreamPacker");
  const auto& work = tools.path();

  const auto clip = work / "clip.h264";
  ASSERT_EQ(run_program(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"lavfi", L"-i",
                                 L"testsrc=size=160x120:rate=25", L"-frames:v", std::to_wstring(kFrames),
                                 L"-pix_fmt", L"yuv420p", L"-c:v", L"libx264", L"-x264-params", L"aud=1",
                                 L"-g", L"25", L"-f", L"h264", wide(clip)})
                .exit_code,
            0);

  // The clip's access units, recorded as a camera hands them over: key frames as type 1.
  const auto units = rkvtools::split_access_units(rkvtools::read_file(clip), rkvtools::Codec::h264);
  ASSERT_EQ(units.size(), std::size_t(kFrames));
  const auto recording = work / "cam.rkv";
  {
    rectest::Recorder rec;
    ASSERT_EQ(rec.open(recording.string()), status::ok);
    for (std::size_t i = 0; i < units.size(); ++i) {
      const bool key = rkvtools::is_key_access_unit(units[i], rkvtools::Codec::h264);
      ASSERT_EQ(rec.write(key ? 1 : 0, 1700000000000ull + 40 * i, units[i]), status::ok);
    }
    ASSERT_EQ(rec.close(), status::ok);
  }
  const auto converted = run_program(cli, {wide(recording)});
  ASSERT_EQ(converted.exit_code, 0) << converted.out;
  const auto avi = work / "cam.avi";
  ASSERT_TRUE(std::filesystem::exists(avi));
  const auto probe = run_program(ffprobe, {L"-v", L"error", L"-count_frames", L"-select_streams", L"v:0",
                                           L"-show_entries", L"stream=codec_name,width,height,nb_read_frames",
                                           L"-of", L"csv=p=0", wide(avi)});
  EXPECT_EQ(probe.out, "h264,160,120," + std::to_string(kFrames) + "\n");

  // A decoded picture (the clip's 13th) as the bitmap type takes it: planar I420.
  const auto yuv = work / "picture.yuv";
  ASSERT_EQ(run_program(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-i", wide(clip), L"-vf",
                                 L"select=eq(n\\,12)", L"-frames:v", L"1", L"-pix_fmt", L"yuv420p", L"-f",
                                 L"rawvideo", wide(yuv)})
                .exit_code,
            0);
  const auto planes = rkvtools::read_file(yuv);
  ASSERT_EQ(planes.size(), std::size_t(kWidth * kHeight * 3 / 2));
  yuvtest::Bitmap bmp;
  const std::uint8_t* y = planes.data();
  const std::uint8_t* u = y + kWidth * kHeight;
  const std::uint8_t* v = u + kWidth * kHeight / 4;
  ASSERT_EQ(bmp.call<std::uint8_t>(yuvbitmap::load_i420, std::int32_t{kWidth}, std::int32_t{kHeight}, y, u, v,
                                   std::int32_t{kWidth}, std::int32_t{kWidth / 2}),
            1);

  // ffmpeg's own BT.601 limited-range conversion of the same picture is the reference.
  const auto reference = work / "reference.rgb";
  ASSERT_EQ(run_program(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-f", L"rawvideo", L"-pix_fmt",
                                 L"yuv420p", L"-s", L"160x120", L"-i", wide(yuv), L"-vf",
                                 L"scale=in_range=tv:in_color_matrix=bt601:flags=neighbor", L"-pix_fmt",
                                 L"rgb24", L"-f", L"rawvideo", wide(reference)})
                .exit_code,
            0);
  const auto expected = rkvtools::read_file(reference);
  ASSERT_EQ(expected.size(), std::size_t(kWidth * kHeight * 3));

  struct Case {
    std::int32_t format;
    double mean_tolerance;  // mean absolute difference per channel
    int max_tolerance;      // largest difference of any channel of any pixel
  };
  // Measured here: 0.6 and 3 for 32-bit pixels, 1.1 and 9 for RGB 565 (its 5- and 6-bit
  // channels); a swapped channel or a full-range conversion is off by tens.
  for (const Case c : {Case{1, 1.5, 8}, Case{4, 3.0, 16}}) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    const auto shot = work / ("shot" + std::to_string(c.format) + ".bmp");
    const captest::BitmapRef ref{bmp.object(), 0};
    ASSERT_EQ(captest::capture(shot.string().c_str(), &ref, c.format), status::ok);
    const auto size = run_program(ffprobe, {L"-v", L"error", L"-show_entries", L"stream=codec_name,width,height",
                                            L"-of", L"csv=p=0", wide(shot)});
    EXPECT_EQ(size.out, "bmp,160,120\n");
    const auto decoded = work / ("shot" + std::to_string(c.format) + ".rgb");
    ASSERT_EQ(run_program(ffmpeg, {L"-nostdin", L"-loglevel", L"error", L"-y", L"-i", wide(shot), L"-pix_fmt",
                                   L"rgb24", L"-f", L"rawvideo", wide(decoded)})
                  .exit_code,
              0);
    const auto got = rkvtools::read_file(decoded);
    ASSERT_EQ(got.size(), expected.size());
    double total = 0;
    int largest = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(int(got[i]) - int(expected[i]));
      total += d;
      largest = std::max(largest, d);
    }
    EXPECT_LT(total / double(got.size()), c.mean_tolerance);
    EXPECT_LE(largest, c.max_tolerance);
  }
#endif
}

}  // namespace
