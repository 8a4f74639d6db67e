// Feeds arbitrary bytes to the converter's reader as a recording file: open, walk every record
// and copy the stream out. Any crash, leak, overflow or huge allocation is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "converter/core/rkv_file_reader.h"

namespace {

std::string scratch_path(const char* suffix) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(base) + "/rw-fuzz-" + std::to_string(getpid()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string recording = scratch_path(".rkv");
  static const std::string stream = scratch_path(".h265");

  std::FILE* file = std::fopen(recording.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  CRKVFileReader reader;
  if (reader.OpenRKVFile(recording)) {
    const platform::Path stream_path(stream);
    const StreamSummary summary = reader.ExtractStream(&stream_path);
    // Nothing can come out of a file that was not in it.
    if (summary.bytes > size) __builtin_trap();
    reader.CloseFile();
  }
  return 0;
}
