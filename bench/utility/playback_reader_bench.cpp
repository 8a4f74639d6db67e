// The version 3 recording reader against plain memory copies, in one run:
//
// 1. read_next with payloads over a generated 1 GiB version 3 recording in the page cache,
//    against memcpy of the same payload bytes from an in-memory image of the file.
//    Goal: the reader reaches at least half the copy's throughput.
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
#include "platform/files.h"
#include "rkv/format.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/media/playback_manage.h"

namespace {

using bench::median;
using bench::seconds;

constexpr std::uint64_t kReadBytes = 1ull << 30;
constexpr std::uint64_t kSeekBytes = 256ull << 20;
constexpr double kReadGoal = 0.5;
constexpr int kSeeks = 400;

struct frame_t {
  std::uint32_t type;
  std::uint64_t time;
  std::uint32_t length;
};

// Frames of a few-Mbit/s camera: a 200 KiB key frame every 50 video frames, 5 to 40 KiB
// otherwise, a small audio frame after every second video frame; 25 video frames a second.
std::vector<frame_t> camera_frames(std::uint64_t bytes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> size(5 << 10, 40 << 10);
  std::vector<frame_t> frames;
  std::uint64_t total = 0;
  for (std::uint64_t video = 0; total < bytes; ++video) {
    const bool key = video % 50 == 0;
    frames.push_back({key ? 1u : 0u, video * 40, key ? 200u << 10 : size(random)});
    total += frames.back().length + 20;
    if (video % 2 == 1) {
      frames.push_back({5, video * 40 + 20, 640});
      total += 660;
    }
  }
  return frames;
}

// Writes the recording; returns the offsets of its payloads.
std::vector<std::uint64_t> write_recording(const platform::Path& path, int version,
                                           const std::vector<frame_t>& frames) {
  std::FILE* file = platform::open_for_writing(path);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  rkvtools::RecordingSpec plan;
  plan.version = version;
  plan.seek_index = false;
  plan.start_ms = 1'600'000'000'000ull;
  plan.end_ms = plan.start_ms + frames.back().time + 40;
  const rkvtools::Bytes header = rkvtools::build_recording(plan);
  std::fwrite(header.data(), 1, header.size(), file);

  const rkvtools::Bytes pool = rkvtools::make_payload(1 << 20, 3);
  std::vector<std::uint64_t> payloads;
  std::vector<std::uint32_t> index;
  std::uint64_t offset = header.size();
  std::uint64_t next_entry_time = 0;
  for (const frame_t& frame : frames) {
    if (version == 3 && frame.type == 1 && frame.time >= next_entry_time) {
      // One entry per 3 s; intervals without a key frame of their own repeat the last one.
      while (next_entry_time <= frame.time) {
        index.push_back(static_cast<std::uint32_t>(offset - header.size()));
        next_entry_time += rkv::kIndexIntervalMs;
      }
    }
    rkv::VideoFrameHead_V2 head{frame.type, frame.time, frame.length};
    std::fwrite(&head, 1, sizeof head, file);
    payloads.push_back(offset + sizeof head);
    std::fwrite(pool.data(), 1, frame.length, file);
    const std::uint32_t padding = version == 3 ? rkv::padding_after_payload_v3(frame.length) : 0;
    const std::uint8_t zeros[4] = {};
    std::fwrite(zeros, 1, padding, file);
    offset += sizeof head + frame.length + padding;
  }
  if (version == 3) {
    std::fwrite(index.data(), sizeof(std::uint32_t), index.size(), file);
    const auto index_bytes = static_cast<std::uint32_t>(index.size() * sizeof(std::uint32_t));
    std::fwrite(&index_bytes, 1, sizeof index_bytes, file);
  }
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.string());
  return payloads;
}

std::vector<std::uint8_t> load(const platform::Path& path) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
  std::FILE* file = platform::open_for_reading(path);
  if (!file || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::fclose(file);
  return bytes;
}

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

std::uint64_t copy_everything(const std::vector<std::uint8_t>& image,
                              const std::vector<std::uint64_t>& payloads,
                              const std::vector<frame_t>& frames, std::vector<std::uint8_t>& sink) {
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    std::memcpy(sink.data(), image.data() + payloads[k], frames[k].length);
    bytes += frames[k].length;
  }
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
    const std::vector<std::uint64_t> payloads = write_recording(big, 3, frames);
    std::fprintf(stderr, "recording: %s, %llu bytes, %zu frames\n", big.string().c_str(),
                 static_cast<unsigned long long>(std::filesystem::file_size(big)), frames.size());

    // 1. Reading forward with payloads against memcpy of the same bytes.
    const std::vector<std::uint8_t> image = load(big);  // also puts the file in the page cache
    std::vector<std::uint8_t> sink(1 << 20);
    std::vector<double> copy_times, read_times;
    std::uint64_t copied = 0, read = 0;
    for (int round = 0; round < rounds; ++round) {
      copy_times.push_back(seconds([&] { copied = copy_everything(image, payloads, frames, sink); }));
      read_times.push_back(seconds([&] { read = read_everything(big); }));
    }
    if (read != copied) {
      std::fprintf(stderr, "the reader handed out %llu payload bytes, expected %llu\n",
                   static_cast<unsigned long long>(read), static_cast<unsigned long long>(copied));
      return 1;
    }
    const double mib = static_cast<double>(copied) / (1 << 20);
    const double copy_rate = mib / median(copy_times), read_rate = mib / median(read_times);
    const double read_ratio = read_rate / copy_rate;
    std::fprintf(stderr, "memcpy of the payloads : %8.0f MiB/s (median of %d)\n", copy_rate, rounds);
    std::fprintf(stderr, "read_next with payload : %8.0f MiB/s (median of %d)\n", read_rate, rounds);
    std::fprintf(stderr, "ratio                  : %.2f of the copy (goal >= %.2f: %s)\n",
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
