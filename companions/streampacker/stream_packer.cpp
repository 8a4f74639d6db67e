/*
 * Reads an rkv recording frame by frame and holds back the first video access units until the
 * codec, the parameter sets, the picture size and a sample of frame times are known. It then opens
 * a ContainerWriter over a temporary file made beside the output and writes the held units,
 * followed by every later video unit. Progress markers follow the share of the recording's bytes
 * read so far. Each failure emits one error marker and returns 1. The UnfinishedOutput guard
 * deletes the temporary file on any return before place_at succeeds.
 */
#include "companions/streampacker/stream_packer.h"

#include <deque>
#include <optional>
#include <system_error>
#include <vector>

#include "companions/streampacker/container_writer.h"
#include "converter/core/access_units.h"
#include "converter/core/marker_line.h"
#include "converter/core/recording_names.h"
#include "converter/core/rkv_file_reader.h"
#include "platform/interrupt.h"

namespace streampacker {
namespace {

// Access units held back until the codec, the parameter sets and the rate are known; a
// recording whose parameter sets do not come within this much video is refused.
constexpr std::size_t kMostHeldBytes = 64u << 20;

// The flush after each line lets the converter reading the pipe see every marker as soon as it is
// written.
void emit(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

// 0 when the size cannot be read, which keeps report from ever emitting a progress marker.
std::int64_t size_of(const platform::Path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

// The unfinished output: removed unless it was put in place.
class UnfinishedOutput {
 public:
  explicit UnfinishedOutput(NewFile file) : file_(std::move(file)) {}
  // The file is closed before it is deleted; deletion is skipped only once place_at has succeeded.
  ~UnfinishedOutput() {
    close();
    if (!placed_) platform::delete_file(platform::path_from_wide(file_.path));
  }
  std::FILE* file() const { return file_.file; }
  // Safe to call again: the handle is nulled even when fclose fails, so the destructor never
  // closes it twice.
  bool close() {
    if (file_.file == nullptr) return true;
    const bool closed = std::fclose(file_.file) == 0;
    file_.file = nullptr;
    return closed;
  }
  bool place_at(const std::wstring& output) {
    // placed_ is set only when both the close and the rename succeed; a failed close leaves the
    // temporary file to be deleted.
    placed_ = close() && platform::replace_file(platform::path_from_wide(file_.path), platform::path_from_wide(output));
    return placed_;
  }

 private:
  NewFile file_;
  bool placed_ = false;
};

}  // namespace

int pack(const std::wstring& recording, const std::wstring& output, std::FILE* out, const std::atomic<bool>& stop) {
  const std::wstring name = base_name_of(recording).value_or(std::wstring(file_name_of(recording)));
  auto fail = [&](const std::string& why) {
    emit(out, error_marker_line(why));
    return 1;
  };
  if (same_file(recording, output)) return fail("the output would replace the recording itself");

  const platform::Path recording_path = platform::path_from_wide(recording);
  CRKVFileReader reader;
  if (!reader.OpenRKVFile(recording_path)) return fail("cannot open the recording");

  // The first access units decide the codec, the parameter sets and the rate.
  std::deque<RkvFrame> held;
  std::size_t held_bytes = 0;
  std::vector<std::uint64_t> times;
  std::optional<VideoCodec> codec;
  VideoSetup setup;
  bool size_known = false;
  // Counts every frame read, video or not, so progress matches the recording's size on disk.
  std::int64_t consumed = 0;
  bool more = true;
  RkvFrame frame;
  // Runs until the codec is known and kRateSampleFrames times are gathered, or the reader runs
  // out. `more` keeps the reader's last answer so the main loop does not read past the end again;
  // it stays true when the loop ends on its first condition.
  while ((!codec || times.size() < kRateSampleFrames) && (more = reader.NextFrame(frame))) {
    consumed += frame.length;
    if (!is_video_payload(frame.frame_type, frame.payload.get(), frame.length)) continue;
    if (!codec) codec = codec_of(frame.payload.get(), frame.length);
    // Redone on each later unit for as long as parameter_sets_of yields nothing, so the size is
    // read from the unit that supplied the parameter sets.
    if (codec && setup.parameter_sets.empty()) {
      setup.codec = *codec;
      setup.parameter_sets = parameter_sets_of(*codec, frame.payload.get(), frame.length);
      size_known = read_picture_size(setup, frame.payload.get(), frame.length);
    }
    times.push_back(timestamp_of(frame));
    held_bytes += frame.length;
    held.push_back(std::move(frame));
    // The byte cap applies only while no codec has been found; once one is known, holding ends at
    // the rate sample's length.
    if (!codec && held_bytes > kMostHeldBytes) break;
    if (stop.load()) return platform::kInterruptedExitCode;
  }
  if (held.empty()) return fail("the recording holds no video frames");
  if (!codec) return fail("no H.264 or H.265 parameter sets in the recording's video");
  if (!size_known) return fail("the parameter sets give no picture size");
  setup.rate = frame_rate_of(times);

  auto made = create_beside(output, kUnfinishedSuffix);
  if (!made) return fail("cannot create a file beside the output");
  UnfinishedOutput unfinished(std::move(*made));
  ContainerWriter writer;
  std::string why;
  if (!writer.open(unfinished.file(), container_for(output), setup, why)) return fail(why);

  const std::int64_t total = size_of(recording_path);
  // -1 / 5 is 0 in integer division, so nothing is shown below 5 %; markers then come at 5, 10, 15
  // and so on. 100 is left for the end, after the output is in place.
  int shown = -1;
  auto report = [&] {
    if (total <= 0) return;
    const int percent = static_cast<int>(consumed * 100 / total);
    if (percent / 5 > shown / 5 && percent < 100) {
      shown = percent;
      emit(out, progress_marker_line(name, percent));
    }
  };
  auto put = [&](const RkvFrame& unit) {
    return writer.write(unit.payload.get(), unit.length, timestamp_of(unit),
                        is_key_access_unit(setup.codec, unit.payload.get(), unit.length), why);
  };

  // Held units go out first and in order, each popped once written so its payload is released.
  for (; !held.empty(); held.pop_front()) {
    if (!put(held.front())) return fail(why);
  }
  report();
  // The `more` test keeps NextFrame from being called again after it has already returned false.
  while (more && reader.NextFrame(frame)) {
    if (stop.load()) return platform::kInterruptedExitCode;
    consumed += frame.length;
    if (is_video_payload(frame.frame_type, frame.payload.get(), frame.length) && !put(frame)) return fail(why);
    report();
  }
  reader.CloseFile();
  // Checked once more so that an interrupt during the last frame still discards the output.
  if (stop.load()) return platform::kInterruptedExitCode;
  // The trailer is written before the rename, so a file without its index is never put in place.
  if (!writer.finish(why)) return fail(why);
  if (!unfinished.place_at(output)) return fail("cannot put the output in place");
  emit(out, progress_marker_line(name, 100));
  return 0;
}

}  // namespace streampacker
