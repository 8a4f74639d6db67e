// Writes a small starting corpus for the repair target: recordings of every version, whole,
// never closed, cut inside a frame, and with a length that lies.
#include <string>

#include "tools/rkvwriter/rkv_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  int n = 0;
  for (int version = 1; version <= 3; ++version) {
    for (int variant = 0; variant < 4; ++variant) {
      rkvtools::RecordingPlan plan;
      plan.version = version;
      const bool closed = variant == 0;
      plan.seek_index = version == 3 && closed;
      plan.end_trailer = version != 3 && closed;
      if (closed) {
        plan.start_ms = 1000;
        plan.end_ms = 1000 + 7 * 1500;
        plan.duration_seconds = 10;
      }
      for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t code = i % 4 == 0 ? 1 : (i % 4 == 3 ? 5 : 0);
        rkvtools::FramePlan frame{code, i * 1500ull,
                                  rkvtools::make_payload(5 + 3 * i, static_cast<std::uint8_t>(i)), {}};
        if (variant == 3 && i == 4) frame.declared_length = 1000;
        plan.frames.push_back(frame);
      }
      rkvtools::Bytes bytes = rkvtools::build_recording(plan);
      if (variant == 2) bytes.resize(bytes.size() - 9);
      const std::string name = folder + "/seed_" + std::to_string(n++) + ".rkv";
      if (!rkvtools::write_file(name, bytes)) return 1;
    }
  }
  return 0;
}
