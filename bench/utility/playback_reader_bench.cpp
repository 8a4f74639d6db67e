// The version 3 recording reader against plain memory copies, in one run:
//
// 1. read_next with payloads over a generated 1 GiB version 3 recording in the page cache,
//    against plain reads of the same file into a 1 MiB buffer (what any reader that copies
//    from the page cache must do at least once). Goal: the reader reaches 0.8 of their
//    throughput, counted in payload bytes against file bytes.
// 2. seek_percent on a version 3 recording (through its index) against the same seeks on a
//    version 2 recording of the same frames (byte proportion, then a search for a frame
//    boundary). The ratio of the times per seek is printed.
//
//   bench_playback_reader [FOLDER] [ROUNDS]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nexa/memory.h>

#include "bench/support/timing.h"
#include "bench/utility/camera_recording.h"
#include "platform/files.h"
#include "rkv/format.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/media/playback_manage.h"

namespace {

using bench::camera_frames;
using bench::frame_t;
using bench::median;
using bench::seconds;
using bench::write_recording;

constexpr std::uint64_t kReadBytes = 1ull << 30;
constexpr std::uint64_t kSeekBytes = 256ull << 20;
constexpr double kReadGoal = 0.8;
constexpr int kSeeks = 400;

utility::playback_manage_t* open_reader(const platform::Path& path) {
  playback_file_info info{};
  std::int32_t error = 0;
  const std::string text = path.string();
  utility::playback_manage_t* reader = utility::create_playback_manage(text.c_str(), &info, &error);
  if (!reader) throw std::runtime_error("the reader refused " + text);
  return reader;
}

void close_reader(utility::playback_manage_t* reader) {
  reader->close();
  delete reader;
}

// Every record with its payload; returns the payload bytes handed out.
std::uint64_t read_everything(const platform::Path& path) {
  utility::playback_manage_t* reader = open_reader(path);
  std::uint64_t bytes = 0;
  playback_frame_info_ record{};
  while (reader->read_next(&record, true)) {
    bytes += static_cast<std::uint64_t>(record.length);
    mem_free(record.data);
  }
  close_reader(reader);
  return bytes;
}

// The whole file read into one 1 MiB buffer, chunk after chunk; returns the bytes read.
std::uint64_t read_plainly(const platform::Path& path, std::vector<std::uint8_t>& buffer) {
  std::FILE* file = platform::open_for_reading(path);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::uint64_t bytes = 0;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) bytes += n;
  std::fclose(file);
  return bytes;
}

double seek_all(utility::playback_manage_t& reader, const std::vector<double>& percents) {
  return seconds([&] {
    for (double percent : percents) {
      if (!reader.seek_percent(percent)) throw std::runtime_error("a seek was refused");
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const platform::Path folder =
      argc > 1 ? platform::Path(argv[1]) : std::filesystem::temp_directory_path();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::filesystem::create_directories(folder);
  const platform::Path big = folder / "bench-playback-1gib.rkv";
  const platform::Path seek_v2 = folder / "bench-playback-seek-v2.rkv";
  const platform::Path seek_v3 = folder / "bench-playback-seek-v3.rkv";

  try {
    const std::vector<frame_t> frames = camera_frames(kReadBytes);
    write_recording(big, 3, frames);
    std::fprintf(stderr, "recording: %s, %llu bytes, %zu frames\n", big.string().c_str(),
                 static_cast<unsigned long long>(std::filesystem::file_size(big)), frames.size());

    // 1. Reading forward with payloads against plain reads of the file.
    std::vector<std::uint8_t> buffer(1 << 20);
    read_plainly(big, buffer);  // the file in the page cache for both
    std::uint64_t expected = 0;
    for (const frame_t& frame : frames) expected += frame.length;
    std::vector<double> plain_times, read_times;
    std::uint64_t plain = 0, read = 0;
    for (int round = 0; round < rounds; ++round) {
      plain_times.push_back(seconds([&] { plain = read_plainly(big, buffer); }));
      read_times.push_back(seconds([&] { read = read_everything(big); }));
    }
    if (read != expected) {
      std::fprintf(stderr, "the reader handed out %llu payload bytes, expected %llu\n",
                   static_cast<unsigned long long>(read), static_cast<unsigned long long>(expected));
      return 1;
    }
    const double plain_rate = static_cast<double>(plain) / (1 << 20) / median(plain_times);
    const double read_rate = static_cast<double>(read) / (1 << 20) / median(read_times);
    const double read_ratio = read_rate / plain_rate;
    std::fprintf(stderr, "plain reads of the file: %8.0f MiB/s (median of %d)\n", plain_rate, rounds);
    std::fprintf(stderr, "read_next with payload : %8.0f MiB/s (median of %d)\n", read_rate, rounds);
    std::fprintf(stderr, "ratio                  : %.2f of the plain reads (goal >= %.2f: %s)\n",
                 read_ratio, kReadGoal, read_ratio >= kReadGoal ? "met" : "NOT met");
    platform::delete_file(big);

    // 2. Seeks on the same frames: through the index (version 3) and by proportion (version 2).
    const std::vector<frame_t> seek_frames = camera_frames(kSeekBytes);
    write_recording(seek_v2, 2, seek_frames);
    write_recording(seek_v3, 3, seek_frames);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::vector<double> percents(kSeeks);
    for (double& p : percents) p = percent(random);
    utility::playback_manage_t* v2 = open_reader(seek_v2);
    utility::playback_manage_t* v3 = open_reader(seek_v3);
    seek_all(*v2, percents);  // page cache and window buffers warm for both
    seek_all(*v3, percents);
    std::vector<double> v2_times, v3_times;
    for (int round = 0; round < rounds; ++round) {
      v2_times.push_back(seek_all(*v2, percents));
      v3_times.push_back(seek_all(*v3, percents));
    }
    close_reader(v2);
    close_reader(v3);
    const double v2_us = median(v2_times) * 1e6 / kSeeks, v3_us = median(v3_times) * 1e6 / kSeeks;
    std::fprintf(stderr, "version 2 seek         : %8.1f us (median of %d, %d seeks)\n", v2_us,
                 rounds, kSeeks);
    std::fprintf(stderr, "version 3 seek         : %8.1f us\n", v3_us);
    std::fprintf(stderr, "ratio                  : %.2f of the version 2 seek's time\n", v3_us / v2_us);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    platform::delete_file(big);
    platform::delete_file(seek_v2);
    platform::delete_file(seek_v3);
    return 1;
  }
  platform::delete_file(seek_v2);
  platform::delete_file(seek_v3);
  return 0;
}
