// recording-frames RECORDING: opens an rkv recording with the utility plug-in's playback component
// ("uid.impl.utility.local_playback") and prints every frame's type and time, in the order the
// component hands them out (pull mode). A host of the plug-in needs its public header and nexa,
// nothing else: the header names the slots with their signatures, the records and the sizes of
// the buffers the component fills.
#include <cstdio>

#include <nexa/nexa.h>

#include <utility/playback.h>

namespace playback = utility::playback;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: recording-frames RECORDING\n");
    return 2;
  }
  // nexa finds the plug-in in its private folder, where the tools package installs it.
  if (!_bio_load_lib_("utility.dll")) {
    std::fprintf(stderr, "recording-frames: the utility plug-in cannot be loaded\n");
    return 1;
  }
  const playback::holder_t player = playback::holder_t::create();
  if (!player) {
    std::fprintf(stderr, "recording-frames: the type %s is not registered\n", playback::uid);
    return 1;
  }

  // The header texts come without a terminator when they fill their field: one byte more, zeroed.
  std::int32_t version = 0;
  std::uint64_t duration_ms = 0;
  char text1[playback::text_size + 1] = {};
  char text2[playback::text_size + 1] = {};
  const std::int32_t opened =
      player.call(playback::open, argv[1], &version, nullptr, &duration_ms, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, text1, text2, playback::pull_mode);
  if (opened != utility::status::ok) {
    std::fprintf(stderr, "recording-frames: %s: cannot open it (status 0x%08X)\n", argv[1],
                 static_cast<unsigned>(opened));
    return 1;
  }
  std::printf("version %d, %llu ms\n", static_cast<int>(version),
              static_cast<unsigned long long>(duration_ms));

  long frames = 0;
  for (playback_frame_info_ frame{}; player.call(playback::read_frame, &frame) != 0; frame = {}) {
    std::printf("frame %ld: type %d, time %llu ms\n", frames++, static_cast<int>(frame.type),
                static_cast<unsigned long long>(frame.time));
    mem_free(frame.data);  // a pulled frame's payload is the caller's
  }
  player.call(playback::close);
  std::printf("%ld frames\n", frames);
  return 0;
}
