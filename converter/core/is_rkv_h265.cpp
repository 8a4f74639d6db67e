/*
 * Walks a recording once with the RKV reader, copying its payloads into a new stream file, and
 * gathers what the job needs. That is the codec, whether the copy is whole, whether it was
 * cancelled, and the frame rate and length.
 */
#include "converter/core/is_rkv_h265.h"

#include <cstdio>
#include <memory>
#include <string>

#include "converter/core/recording_names.h"
#include "converter/core/rkv_file_reader.h"
#include "platform/files.h"

RecordingWalk WalkRkv(std::wstring_view recording_path, JobState& state, std::wstring_view stream_base) {
  RecordingWalk walk;
  CRKVFileReader reader;
  const platform::Path path = platform::path_from_wide(recording_path);
  const std::string shown = platform::display_text(path);
  std::printf("[%s:%d]: Open %s\n\n", "CReelwrightDlg::IsRkvH265", __LINE__, shown.c_str());

  // Only the file name's own extension counts; a dot in a directory name is not one.
  auto base_name = base_name_of(recording_path);
  // Without a base name the state keeps what it held, and nothing is opened or created.
  if (!base_name) {
    std::printf("[%s:%d]: Error filename suffix.\n\n", "CReelwrightDlg::IsRkvH265", __LINE__);
    return walk;
  }
  state.set_current_base_name(std::move(*base_name));

  // The stream file is made only after the recording opens, so a failed open leaves no file
  // behind.
  if (!reader.OpenRKVFile(path)) {
    std::printf("[%s:%d]: Open %s failed!\n\n", "CReelwrightDlg::IsRkvH265", __LINE__, shown.c_str());
    return walk;
  }
  // A file of the usual name may be the user's: the stream then takes another free name.
  std::optional<NewFile> stream = create_beside(stream_base.empty() ? recording_path : stream_base, L".h265");
  // Declared before the stream is used so that it is still alive when fclose flushes through it.
  std::unique_ptr<char[]> buffer;
  if (stream) {
    buffer = std::make_unique<char[]>(CRKVFileReader::kFileBufferSize);
    std::setvbuf(stream->file, buffer.get(), _IOFBF, CRKVFileReader::kFileBufferSize);
  } else {
    std::fprintf(stderr, "Cannot create a stream file beside %s.\n", shown.c_str());
  }
  const StreamSummary summary = reader.ExtractStreamInto(stream ? stream->file : nullptr, &state.cancel_request);
  reader.CloseFile();
  if (stream) {
    const bool closed = std::fclose(stream->file) == 0;
    walk.stream_path = stream->path;
    // fclose flushes the buffer, so a failed close means payloads may be missing from the file.
    walk.stream_complete = closed && !summary.write_failed;
  }
  walk.h265 = summary.is_h265();
  walk.stopped = summary.stopped;
  walk.rate = frame_rate_of(summary.video_times);
  // 750 frames at 25/1 give 750 * 1 / 25 = 30 seconds.
  walk.seconds = static_cast<double>(summary.video_frames) * static_cast<double>(walk.rate.seconds) /
                 static_cast<double>(walk.rate.frames);
  return walk;
}

bool IsRkvH265(std::wstring_view recording_path, JobState& state) { return WalkRkv(recording_path, state).h265; }
