// write_frame of 1 GiB of frames of 4 to 64 KiB against fwrite of the same payload bytes, one
// call per frame, into a file in the same folder. Both runs alternate several times; the
// medians are compared. Goal: the recorder keeps at least 0.8x the throughput of fwrite, with
// its hand-over to the system at each index interval (every 3 s of frames) included.
//
//   bench_record_write [FOLDER] [ROUNDS]
#include <nexa/nexa.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/timing.h"
#include "platform/files.h"
#include "tools/rkvwriter/rkv_writer.h"
#include "utility/record.h"

namespace {

using bench::median;
using bench::seconds;
// Frames are drawn until their lengths add up to at least this, so the real total can exceed it by
// up to one frame.
constexpr std::uint64_t kTotalBytes = 1ull << 30;
constexpr double kGoal = 0.8;

struct Frames {
  rkvtools::Bytes pool;  // one 64 KiB payload; frames are its first `length` bytes
  std::vector<std::uint32_t> lengths;
};

// Lengths are uniform over 4 to 64 KiB with a fixed seed, so every run writes the same frames: at
// a mean of about 34 KiB that is roughly 30,800 frames for 1 GiB.
Frames make_frames() {
  Frames frames;
  frames.pool = rkvtools::make_payload(64 << 10, 5);
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> size(4 << 10, 64 << 10);
  for (std::uint64_t total = 0; total < kTotalBytes;) {
    frames.lengths.push_back(size(random));
    total += frames.lengths.back();
  }
  return frames;
}

// The anchor: one fwrite per frame from the shared pool, so both sides copy the same bytes with
// the same call count; a short write or failed close throws.
void write_with_fwrite(const platform::Path& path, const Frames& frames) {
  std::FILE* file = platform::open_for_writing(path);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  for (std::uint32_t length : frames.lengths) {
    if (std::fwrite(frames.pool.data(), 1, length, file) != length) {
      throw std::runtime_error("fwrite failed");
    }
  }
  if (std::fclose(file) != 0) throw std::runtime_error("fclose failed");
}

// Looks up the recorder type once, in the constructor, so loading and lookup stay outside the
// timed writes.
struct Recorder {
  vtbl_m* type = nullptr;
  Recorder() {
    _bio_load_lib_("utility.dll");
    type = _bio_query_type_(utility::record::uid);
    if (!type) throw std::runtime_error("the plug-in's recorder type is not registered");
  }
  void write(const platform::Path& path, const Frames& frames) const {
    // The create and release entries come from the table found after the recorder's own slots;
    // each write makes and releases its own object.
    vtbl_m* object_table = nexa::object_table_after(type, utility::record::slot_count);
    void* rec = nexa::object_slots::create.of(object_table)();
    utility::record_open_params params{};
    const std::string text = path.string();
    // The params are zero-initialised and at most size-1 bytes are copied, so the path always ends
    // with a zero byte.
    text.copy(params.path, sizeof params.path - 1);
    if (utility::record::open.of(type)(rec, params) != 0) {
      throw std::runtime_error("cannot open a recording at " + text);
    }
    const auto write_frame = utility::record::write_frame.of(type);
    utility::record_frame frame{};
    frame.payload = frames.pool.data();
    std::uint32_t seconds_recorded = 0;
    for (std::size_t i = 0; i < frames.lengths.size(); ++i) {
      // Every 50th frame is marked as a key frame; timestamps step 40 ms, so 75 frames make one 3
      // s index interval.
      frame.type = i % 50 == 0 ? 1 : 0;
      frame.timestamp = 1700000000000ull + 40 * i;
      frame.length = frames.lengths[i];
      if (write_frame(rec, &frame, &seconds_recorded) != 0) throw std::runtime_error("write_frame failed");
    }
    if (utility::record::close.of(type)(rec) != 0) {
      throw std::runtime_error("close failed");
    }
    // Release comes only after a successful close; any throw before it leaves the object
    // unreleased.
    nexa::object_slots::release.of(object_table)(rec);
  }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const platform::Path folder =
        argc > 1 ? platform::Path(argv[1]) : std::filesystem::temp_directory_path() / "rw-bench-record";
    // std::stoi throws on a non-numeric count, which the catch below reports with exit code 1.
    const int rounds = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    std::filesystem::create_directories(folder);
    const auto anchor_path = folder / "anchor.bin";
    const auto recording_path = folder / "recording.rkv";

    const Frames frames = make_frames();
    const Recorder recorder;
    std::vector<double> anchor, recording;
    // Alternating the two writers in each round spreads machine load over both; removing each file
    // makes the next run create it anew.
    for (int round = 0; round < rounds; ++round) {
      anchor.push_back(seconds([&] { write_with_fwrite(anchor_path, frames); }));
      std::filesystem::remove(anchor_path);
      recording.push_back(seconds([&] { recorder.write(recording_path, frames); }));
      std::filesystem::remove(recording_path);
    }
    const double gib = double(kTotalBytes) / double(1ull << 30);
    const double a = median(anchor), r = median(recording);
    // Both sides write the same bytes, so time anchor over time recorder is their throughput
    // ratio: 2.0 s against 2.5 s gives 0.8, just meeting the goal.
    const double ratio = a / r;
    std::printf("frames: %zu of 4-64 KiB, %.2f GiB, %d rounds, folder %s\n", frames.lengths.size(), gib,
                rounds, folder.string().c_str());
    std::printf("fwrite:      %.3f s  (%.0f MiB/s)\n", a, gib * 1024 / a);
    std::printf("write_frame: %.3f s  (%.0f MiB/s)\n", r, gib * 1024 / r);
    std::printf("throughput ratio write_frame / fwrite: %.2fx (goal: at least %.1fx) %s\n", ratio, kGoal,
                ratio >= kGoal ? "met" : "NOT MET");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_record_write: %s\n", error.what());
    return 1;
  }
}
