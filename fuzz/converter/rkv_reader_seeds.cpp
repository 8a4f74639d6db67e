// Writes a few small recordings of every version as the fuzzer's starting corpus.
#include <string>

#include "tools/rkvwriter/rkv_writer.h"

int main(int argc, char** argv) {
  // Takes exactly one argument, the corpus folder; any other count ends the run with 2.
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  for (int version = 1; version <= 3; ++version) {
    // Each version is written twice: with trailer true the seek index is also on, so a file has
    // both or neither.
    for (bool trailer : {false, true}) {
      rkvtools::RecordingPlan plan;
      plan.version = version;
      plan.end_trailer = trailer;
      plan.seek_index = trailer;
      for (std::uint32_t i = 0; i < 6; ++i) {
        // For i = 0 to 5 the codes are 0, 1, 2, 33, 1, 60, the times 0 to 7500 ms, and the
        // payloads 5 to 20 bytes.
        const std::uint32_t code = i == 3 ? 33 : (i == 5 ? 60 : i % 3);
        plan.frames.push_back({code, i * 1500ull, rkvtools::make_payload(5 + 3 * i, static_cast<std::uint8_t>(i)), {}});
      }
      const std::string name = folder + "/seed_v" + std::to_string(version) + (trailer ? "_end" : "") + ".rkv";
      // The first failed write ends the run with 1.
      if (!rkvtools::write_file(name, rkvtools::build_recording(plan))) return 1;
    }
  }
  return 0;
}
