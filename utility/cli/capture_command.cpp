// capture: the frame at a time, decoded (libavcodec) and written as BMP through the bitmap type
// and the capture component.
#include <filesystem>
#include <system_error>

#include <nexa/memory.h>

#include "utility/cli/commands.h"
#include "utility/cli/component_slots.h"
#include "utility/cli/recording_player.h"
#include "utility/components.h"

#include "rkv/access_units.h"
#include "rkv/format.h"
#include "utility/cli/picture_decoder.h"

namespace cli {

namespace {

// Loads the decoded I420 picture into a new bitmap object, has the capture component write it to
// options.bmp in the chosen pixel format, then reports the file as JSON or as text.
int write_bmp(const output_t& output, const capture_options_t& options, const picture_t& picture) {
  // Both types are checked only here, after the recording has been decoded.
  if (!plugin_ready(bitmap::binding.uid()) || !plugin_ready(capture::binding.uid())) {
    return kExitFailure;
  }
  const bitmap::holder_t bitmap = bitmap::holder_t::create();
  if (!bitmap) return fail("the bitmap type could not make a bitmap");
  // A result of 0 means the bitmap type refused the picture. The three plane pointers and the two
  // strides come straight from the decoder's picture.
  if (bitmap.call(bitmap::load_i420, picture.width, picture.height, picture.y.data(),
                  picture.u.data(), picture.v.data(), picture.y_stride, picture.uv_stride) == 0) {
    return fail("the bitmap type refused the decoded picture (" + std::to_string(picture.width) +
                "x" + std::to_string(picture.height) + ")");
  }
  // The capture takes a record whose first field is the bitmap object.
  void* bitmap_reference[1] = {bitmap.get()};
  // Resolves the capture slot on the bound type and calls it with the file name, the one-field
  // record and the format number.
  const std::int32_t status = capture::capture.of(capture::binding.get())(
      options.bmp.c_str(), bitmap_reference, options.format);
  if (status != utility::status::ok) {
    return fail(options.bmp + ": the capture failed: " + status_text(status));
  }
  if (output.json) {
    print_line(output, json_object_t()
                           .add("picture", options.bmp)
                           .add("time_ms", picture.time_ms)
                           .add("width", std::int64_t{picture.width})
                           .add("height", std::int64_t{picture.height})
                           .add("format", std::int64_t{options.format})
                           .text());
  } else {
    print_line(output, options.bmp + ": " + std::to_string(picture.width) + "x" +
                           std::to_string(picture.height) + ", the frame shown at " +
                           std::to_string(picture.time_ms) + " ms");
  }
  return kExitOk;
}

}  // namespace

int run_capture(const output_t& output, const capture_options_t& options) {
  std::error_code error;
  // Never overwrites: an existing path stops the command before the recording is opened. With an
  // error_code, a failed check returns false instead of throwing.
  if (std::filesystem::exists(std::filesystem::path(options.bmp), error)) {
    return fail(options.bmp + ": exists already; capture into a new file");
  }
  if (!plugin_ready(playback::binding.uid())) return kExitFailure;
  recording_player_t player;
  if (player.open(options.recording, playback::pull_mode) != utility::status::ok) {
    return kExitFailure;
  }
  // Seconds become milliseconds, truncated: --at 1.2345 gives 1234 ms. The parser rejects negative
  // values, so the unsigned cast below keeps the number.
  const auto at_ms = static_cast<std::int64_t>(options.at_seconds * 1000.0);
  // A time exactly equal to the duration is still accepted.
  if (static_cast<std::uint64_t>(at_ms) > player.file().duration_ms) {
    return fail(options.recording + ": --at " + std::to_string(options.at_seconds) +
                " lies past the end (" + std::to_string(player.file().duration_ms) + " ms)");
  }

  std::unique_ptr<picture_decoder_t> decoder;
  // Pull mode: read_frame fills the frame until it returns 0 at the end, and the frame is reset to
  // empty before each call.
  for (playback_frame_info_ frame{}; player.player().call(playback::read_frame, &frame) != 0;
       frame = {}) {
    // Every picture of the version goes to the decoder: one left out would show an older
    // picture at the time asked, or none at all.
    const bool video = rkv::is_reported_picture(player.file().version, frame.type) && frame.data && frame.length > 0;
    // Stays true for frames the decoder never sees, so only the decoder's answer can end the loop
    // early.
    bool more = true;
    if (video && !decoder) {
      // The first parameter set tells the codec; frames before it cannot be decoded anyway.
      if (const auto codec = rkv::codec_of(frame.data, static_cast<std::size_t>(frame.length))) {
        decoder = std::make_unique<picture_decoder_t>(*codec, at_ms);
      }
    }
    if (video && decoder) {
      more = decoder->feed(frame.data, static_cast<std::size_t>(frame.length),
                           static_cast<std::int64_t>(frame.time));
    }
    // Each frame's data is freed, decoded or not, before a possible break, so nothing is left
    // allocated.
    if (frame.data) mem_free(frame.data);
    if (!more) break;
  }
  if (!decoder) return fail(options.recording + ": no H.264 or H.265 parameter set in its video");
  decoder->finish();
  if (!decoder->error().empty()) return fail(options.recording + ": " + decoder->error());
  // A negative time_ms means no picture at or before at_ms was kept.
  if (decoder->picture().time_ms < 0) {
    return fail(options.recording + ": no picture could be decoded up to " +
                std::to_string(at_ms) + " ms");
  }
  return write_bmp(output, options, decoder->picture());
}

}  // namespace cli
