// StreamPacker RECORDING OUTPUT
//
// Packs the video of an rkv recording into an AVI file (MP4 or Matroska by the output's
// extension) without re-encoding. Marker lines on standard output tell the converter how far it
// is; the exit status is 0 only when the output was written whole, 130 when interrupted.
#include <atomic>
#include <cstdio>
#include <vector>

#include "companions/streampacker/stream_packer.h"
#include "converter/core/marker_line.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  const std::vector<std::wstring> arguments = platform::command_line_arguments(argc, argv);
  // The reader's own diagnostics go to standard error, leaving standard output to the markers.
  std::FILE* markers = platform::divert_standard_output();
  if (markers == nullptr) markers = stdout;
  if (arguments.size() != 3) {
    std::fputs("usage: StreamPacker RECORDING OUTPUT\n", stderr);
    const std::string line = error_marker_line("usage: StreamPacker RECORDING OUTPUT");
    std::fwrite(line.data(), 1, line.size(), markers);
    std::fflush(markers);
    return 2;
  }
  // Stopped, the packer removes its unfinished output before it ends.
  std::atomic<bool> stop{false};
  platform::InterruptWatch watch([&] { stop.store(true); });
  const int status = streampacker::pack(arguments[1], arguments[2], markers, stop);
  if (status == platform::kInterruptedExitCode) {
    const std::string line = error_marker_line("interrupted");
    std::fwrite(line.data(), 1, line.size(), markers);
    std::fflush(markers);
  }
  return status;
}
