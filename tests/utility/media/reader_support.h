#pragma once
// Reading a whole recording with a reader into plain records the tests can compare.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nexa/memory.h>

#include "utility/media/playback_manage.h"
#include "utility/components.h"

namespace utilitytest {

struct read_frame_t {
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::uint64_t time = 0;
  std::vector<std::uint8_t> payload;  // the whole block, padding included
  bool operator==(const read_frame_t&) const = default;
};

struct reader_deleter_t {
  void operator()(utility::playback_manage_t* reader) const {
    reader->close();
    delete reader;
  }
};
using reader_ptr = std::unique_ptr<utility::playback_manage_t, reader_deleter_t>;

struct opened_t {
  reader_ptr reader;
  playback_file_info info{};
  std::int32_t error = 0;
};

inline opened_t open_recording(const std::string& path) {
  opened_t opened;
  opened.error = -1;
  opened.reader.reset(utility::create_playback_manage(path.c_str(), &opened.info, &opened.error));
  return opened;
}

// The payload block size the reader takes for a stored length.
inline std::size_t block_size(int version, std::int32_t length) {
  const auto n = static_cast<std::size_t>(length);
  return version == 3 ? (n + 3) / 4 * 4 : n;
}

inline read_frame_t take(const playback_frame_info_& record, int version) {
  read_frame_t frame{record.type, record.length, record.time, {}};
  if (record.data) {
    frame.payload.assign(record.data, record.data + block_size(version, record.length));
    mem_free(record.data);
  }
  return frame;
}

// Reads on in one direction until the reader has no more; at most limit records.
inline std::vector<read_frame_t> read_all(utility::playback_manage_t& reader, int version,
                                          bool forward, bool with_payload = true,
                                          std::size_t limit = 100000) {
  std::vector<read_frame_t> frames;
  playback_frame_info_ record{};
  while (frames.size() < limit &&
         (forward ? reader.read_next(&record, with_payload)
                  : reader.read_prev(&record, with_payload))) {
    frames.push_back(take(record, version));
  }
  return frames;
}

}  // namespace utilitytest
