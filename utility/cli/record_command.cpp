// record: an elementary stream cut into access units and written through the recorder.
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "rkv/access_units.h"
#include "rkv/format.h"
#include "utility/cli/commands.h"
#include "utility/cli/component_slots.h"
#include "utility/components.h"

namespace cli {
namespace {

// The codec by the stream's file name, when --codec does not say.
bool codec_of(const record_options_t& options, rkv::video_codec_t& codec) {
  std::string name = options.codec;
  // --codec wins when given; otherwise the input's extension, lowercased, picks the codec, so
  // "clip.HEVC" gives ".hevc" and H.265, while "clip.mp4" leaves the name empty.
  if (name.empty()) {
    std::string extension = std::filesystem::path(options.input).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".h264" || extension == ".264" || extension == ".avc") name = "h264";
    if (extension == ".h265" || extension == ".265" || extension == ".hevc") name = "h265";
  }
  // No codec named and no known extension: the caller reports a usage error.
  if (name.empty()) return false;
  // Only "h264" selects H.264; any other non-empty name, including an unrecognised --codec value,
  // selects H.265.
  codec = name == "h264" ? rkv::video_codec_t::h264 : rkv::video_codec_t::h265;
  return true;
}

// True for an empty file too, with no bytes; false when the file cannot be opened or a read fails.
bool read_whole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Wall-clock milliseconds since the epoch, used as the first frame's timestamp.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

int run_record(const output_t& output, const record_options_t& options) {
  rkv::video_codec_t codec{};
  if (!codec_of(options, codec)) {
    fail(options.input + ": cannot tell H.264 from H.265 by the name; give --codec h264 or h265");
    return kExitUsage;
  }
  // Refused at kRecordPathSize bytes or more, so the zero-filled params.path keeps a terminating
  // zero after the copy below.
  if (options.recording.size() >= utility::kRecordPathSize) {
    return fail(options.recording + ": the path is longer than the recorder takes (255 bytes)");
  }
  // --text may fill text_1 exactly, and is then stored with no terminating zero.
  if (options.text.size() > sizeof(utility::record_open_params::text_1)) {
    return fail("--text is longer than the header's 68 bytes");
  }
  std::error_code error;
  // A failing check counts as not existing and leaves the decision to the recorder's open.
  if (std::filesystem::exists(std::filesystem::path(options.recording), error)) {
    return fail(options.recording + ": exists already; record into a new file");
  }
  std::vector<std::uint8_t> stream;
  if (!read_whole(options.input, stream)) return fail(options.input + ": cannot read it");
  const std::vector<rkv::access_unit_t> units = rkv::split_access_units(stream.data(), stream.size(), codec);
  if (units.empty()) {
    return fail(options.input + ": no " + (codec == rkv::video_codec_t::h264 ? "H.264" : "H.265") +
                " access unit in it (not an elementary stream in start-code form?)");
  }
  // The component is loaded only after every input check, so a bad argument fails without touching
  // the plugins.
  if (!plugin_ready(record::binding.uid())) return kExitFailure;
  const record::holder_t recorder = record::holder_t::create();
  if (!recorder) return fail("the record component could not be created");

  // Value-initialised, so every byte past the copied path and text is zero.
  utility::record_open_params params{};
  std::memcpy(params.path, options.recording.c_str(), options.recording.size());
  std::memcpy(params.text_1, options.text.data(), options.text.size());
  std::int32_t status = recorder.call(record::open, params);
  if (status != utility::status::ok) {
    return fail(options.recording + ": the recorder cannot create it: " + status_text(status));
  }

  const std::uint64_t start = now_ms();
  std::uint32_t seconds = 0;
  std::int64_t key_frames = 0;
  std::size_t written = 0;
  progress_t progress(output, "recording");
  std::vector<std::uint8_t> widened;  // a unit cut at a 3-byte start code, as stored
  for (std::size_t i = 0; i < units.size(); ++i) {
    const rkv::access_unit_t& unit = units[i];
    utility::record_frame frame{};
    frame.type = unit.key ? rkv::input_type::key_picture : rkv::input_type::picture;
    // Timestamps run from start at 1000/fps ms per unit, rounded: at 30 fps unit 1 gets start + 33
    // and unit 2 gets start + 67.
    frame.timestamp = start + static_cast<std::uint64_t>(std::llround(
                                  static_cast<double>(i) * 1000.0 / options.fps));
    // stored may refer to widened, which the next unit overwrites; write_frame reads it before
    // then.
    const auto stored = rkv::stored_access_unit(stream.data(), unit, widened);
    frame.length = static_cast<std::uint32_t>(stored.size());
    frame.payload = stored.data();
    // seconds is passed on each write, and its last value is the length reported below.
    status = recorder.call(record::write_frame, &frame, &seconds);
    // A failed write ends the loop with status still set; close runs after it all the same.
    if (status != utility::status::ok) break;
    ++written;
    if (unit.key) ++key_frames;
    progress.show(100.0 * static_cast<double>(i + 1) / static_cast<double>(units.size()));
  }
  progress.done();
  const std::int32_t closed = recorder.call(record::close);
  // A write failure is reported before a close failure: failing on the third unit leaves written
  // at 2 and names frame 3.
  if (status != utility::status::ok) {
    return fail(options.recording + ": frame " + std::to_string(written + 1) +
                " was not recorded: " + status_text(status) + " (" + std::to_string(written) +
                " frames before it are in the recording)");
  }
  if (closed != utility::status::ok) {
    return fail(options.recording + ": the recording could not be completed: " +
                status_text(closed));
  }
  if (output.json) {
    print_line(output, json_object_t()
                           .add("recording", options.recording)
                           .add("frames", static_cast<std::int64_t>(written))
                           .add("key_frames", key_frames)
                           .add("seconds", std::int64_t{seconds})
                           .text());
  } else {
    print_line(output, options.recording + ": " + std::to_string(written) + " frames (" +
                           std::to_string(key_frames) + " key frames), " +
                           std::to_string(seconds) + " s recorded");
  }
  return kExitOk;
}

}  // namespace cli
