// Writes a few small recordings of one version as a reader fuzzer's starting corpus: plain
// ones, one with a damaged record, one with an end trailer (versions 1 and 2).
#include <string>

#include "tools/rkvwriter/rkv_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const int version = READER_VERSION_NUMBER;
  for (int variant = 0; variant < 3; ++variant) {
    rkvtools::RecordingSpec plan;
    plan.version = version;
    plan.start_ms = 1000;
    plan.end_ms = 1000 + 8 * 1500;
    plan.duration_seconds = 12;
    plan.start_text = "2018-5-25 10:20:30";
    plan.end_text = variant == 0 ? "2018-5-25 10:20:42" : "";
    plan.end_trailer = variant == 2;
    for (std::uint32_t i = 0; i < 8; ++i) {
      const std::uint32_t code = i % 4 == 0 ? 1 : (i % 4 == 3 ? 5 : 0);
      rkvtools::FrameSpec frame{code, i * 1500ull,
                                rkvtools::make_payload(5 + 3 * i, static_cast<std::uint8_t>(i)), {}};
      if (variant == 1 && i == 4) frame.frame_type = 70;
      plan.frames.push_back(frame);
    }
    const std::string name = folder + "/seed_" + std::to_string(variant) + ".rkv";
    if (!rkvtools::write_file(name, rkvtools::build_recording(plan))) return 1;
  }
  return 0;
}
