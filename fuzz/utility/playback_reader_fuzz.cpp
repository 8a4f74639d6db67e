// Feeds arbitrary bytes to one version's recording reader: the first bytes are made that
// version's magic, the rest is the fuzzer's. The reader opens the file, reads forward and
// backward, seeks to percentages taken from the input and reads again. Any crash, leak,
// overflow, endless loop or allocation beyond the file's size is a finding.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nexa/memory.h>

#include "utility/media/playback_manage.h"

#ifndef READER_VERSION
#error "READER_VERSION names the version this target fuzzes"
#endif

namespace {

std::string scratch_path() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(base) + "/rw-fuzz-playback-" + std::to_string(getpid()) + ".rkv";
}

// Reads up to limit records one way; payloads are checked against the file's size and freed.
void read_some(utility::playback_manage_t& reader, bool forward, int limit, std::size_t size) {
  playback_frame_info_ record{};
  for (int k = 0; k < limit; ++k) {
    const bool got = forward ? reader.read_next(&record, true) : reader.read_prev(&record, true);
    if (!got) return;
    // Nothing can come out of a file that was not in it.
    if (record.length <= 0 || static_cast<std::size_t>(record.length) > size) __builtin_trap();
    mem_free(record.data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = scratch_path();
  static const char magic[] = "rkv v" READER_VERSION ".0";

  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() < 32) bytes.resize(32);
  std::memset(bytes.data(), 0, 32);
  std::memcpy(bytes.data(), magic, sizeof magic - 1);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  playback_file_info info{};
  std::int32_t error = 0;
  utility::playback_manage_t* reader = utility::create_playback_manage(path.c_str(), &info, &error);
  if (!reader) return 0;
  reader->first_frame_time();
  read_some(*reader, true, 200, bytes.size());
  read_some(*reader, false, 50, bytes.size());
  // Percentages from the input's last bytes, some outside 0 to 100.
  for (std::size_t k = 0; k < 3 && k < size; ++k) {
    const double percent = static_cast<double>(data[size - 1 - k]) * 0.5 - 10.0;
    reader->seek_percent(percent);
    read_some(*reader, k % 2 == 0, 20, bytes.size());
  }
  reader->close();
  delete reader;
  return 0;
}
