// StreamPacker RECORDING AVI
//
// Packs the video of an rkv recording into an AVI file without re-encoding, with the ffmpeg
// beside this program (on Linux also the one on PATH). Marker lines on standard output tell
// the converter how far it is; the exit status is 0 only when the AVI file was written.
#include <cstdio>
#include <vector>

#include "companions/streampacker/stream_packer.h"
#include "converter/core/marker_line.h"
#include "converter/core/tool_paths.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = platform::command_line_arguments(argc, argv);
  // The reader's own diagnostics go to standard error, leaving standard output to the markers.
  std::FILE* markers = platform::divert_standard_output();
  if (markers == nullptr) markers = stdout;
  if (arguments.size() != 3) {
    std::fputs("usage: StreamPacker RECORDING AVI\n", stderr);
    const std::string line = error_marker_line("usage: StreamPacker RECORDING AVI");
    std::fwrite(line.data(), 1, line.size(), markers);
    std::fflush(markers);
    return 2;
  }
  platform::ignore_broken_pipe_signal();
  return streampacker::pack(arguments[1], arguments[2], find_ffmpeg(platform::executable_directory()), markers);
}
