// IsRkvH265 on a generated 256 MiB recording against a plain copy of the same file (read and
// write with 1 MiB buffers). Both run from the page cache, alternately, several times; the
// medians are compared. Goal: the reader takes no longer than the copy (1.0x).
//
//   bench_is_rkv_h265 [FOLDER] [ROUNDS]
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/timing.h"
#include "converter/core/is_rkv_h265.h"
#include "platform/files.h"
#include "rkv/format.h"
#include "tools/rkvwriter/rkv_writer.h"

namespace {

using bench::median;
using bench::seconds;
constexpr std::uint64_t kRecordingBytes = 256ull << 20;
constexpr double kGoal = 1.0;

// A version 3 recording with H.265 frame codes and frame sizes of a few-Mbit/s camera: a large
// key frame every 50 frames, 5 to 40 KiB otherwise; lengths are rarely multiples of 4.
void write_recording(const platform::Path& path) {
  std::FILE* file = platform::open_for_writing(path);
  if (file == nullptr) throw std::runtime_error("cannot create " + path.string());
  rkvtools::RecordingPlan plan;
  plan.version = 3;
  plan.seek_index = false;
  const rkvtools::Bytes header = rkvtools::build_recording(plan);
  std::fwrite(header.data(), 1, header.size(), file);

  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(5 << 10, 40 << 10);
  const rkvtools::Bytes pool = rkvtools::make_payload(1 << 20, 3);
  std::uint64_t written = header.size();
  for (std::uint64_t frame = 0; written < kRecordingBytes; ++frame) {
    const std::size_t length = frame % 50 == 0 ? 200 << 10 : size(random);
    const std::uint32_t code = frame % 50 == 0 ? 32 : 33;
    const std::uint64_t time = frame * 40;
    std::uint8_t head[16];
    std::memcpy(head, &code, 4);
    std::memcpy(head + 4, &time, 8);
    const auto length32 = static_cast<std::uint32_t>(length);
    std::memcpy(head + 12, &length32, 4);
    std::fwrite(head, 1, sizeof head, file);
    std::fwrite(pool.data(), 1, length, file);
    const std::uint8_t zeros[4] = {};
    std::fwrite(zeros, 1, rkv::padding_after_payload_v3(length32), file);
    written += sizeof head + length + rkv::padding_after_payload_v3(length32);
  }
  std::fclose(file);
}

void plain_copy(const platform::Path& from, const platform::Path& to) {
  std::FILE* in = platform::open_for_reading(from);
  std::FILE* out = platform::open_for_writing(to);
  std::vector<char> buffer(1 << 20);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, got, out);
  std::fclose(in);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  const platform::Path folder = argc > 1 ? platform::Path(argv[1]) : std::filesystem::temp_directory_path();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const platform::Path recording = folder / "bench-256mib.rkv";
  const platform::Path copy = folder / "bench-256mib.copy";
  std::filesystem::create_directories(folder);
  write_recording(recording);
  std::fprintf(stderr, "recording: %s, %llu bytes\n", recording.string().c_str(),
               static_cast<unsigned long long>(std::filesystem::file_size(recording)));

  // The reader prints its diagnostics; keep them out of the figures.
  std::FILE* quiet = std::freopen(
#ifdef _WIN32
      "NUL",
#else
      "/dev/null",
#endif
      "w", stdout);
  (void)quiet;

  JobState state;
  const std::wstring wide = platform::wide_from_path(recording);
  plain_copy(recording, copy);  // warm the page cache for both
  std::vector<double> copy_times, reader_times;
  bool h265 = true;
  for (int round = 0; round < rounds; ++round) {
    copy_times.push_back(seconds([&] { plain_copy(recording, copy); }));
    reader_times.push_back(seconds([&] { h265 &= IsRkvH265(wide, state); }));
  }
  const double copy_s = median(copy_times), reader_s = median(reader_times);
  const double ratio = reader_s / copy_s;
  std::fprintf(stderr, "plain copy  : %.3f s (median of %d)\n", copy_s, rounds);
  std::fprintf(stderr, "IsRkvH265   : %.3f s (median of %d)%s\n", reader_s, rounds, h265 ? "" : " WRONG RESULT");
  std::fprintf(stderr, "ratio       : %.2fx (goal <= %.2fx: %s)\n", ratio, kGoal, ratio <= kGoal ? "met" : "NOT met");

  platform::delete_file(recording);
  platform::delete_file(copy);
  platform::delete_file(platform::path_from_wide(wide + L".h265"));
  return h265 ? 0 : 1;
}
