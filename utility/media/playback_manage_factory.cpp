/*
 * Picks and opens the reader for a recording's version: the magic is read first through a
 * short-lived file of its own, the digit after " v" chooses a v1, v2 or v3 reader, and that reader
 * then opens the path itself; every failure comes back as null with a status code.
 */
#include <cstring>
#include <memory>

#include "rkv/format.h"
#include "utility/file_reader.h"
#include "utility/media/playback_manage_versions.h"
#include "utility/components.h"

namespace utility {
namespace {

// The digit two places after the first " v" of the magic ("rkv v3.0" gives 3); -1 without one.
int major_version(const char (&magic)[rkv::kMagicSize]) {
  // i + 2 < size keeps the digit read inside the array; a non-digit there yields a number that
  // reader_for refuses.
  for (std::size_t i = 0; i + 2 < sizeof magic; ++i) {
    if (magic[i] == ' ' && magic[i + 1] == 'v') return magic[i + 2] - '0';
  }
  return -1;
}

std::unique_ptr<playback_manage_t> reader_for(int major) {
  switch (major) {
    case 1: return std::make_unique<playback_manage_v1_t>();
    case 2: return std::make_unique<playback_manage_v2_t>();
    case 3: return std::make_unique<playback_manage_v3_t>();
    default: return nullptr;
  }
}

}  // namespace

playback_manage_t* create_playback_manage(const char* path, playback_file_info* info,
                                          std::int32_t* error) {
  std::int32_t ignored = 0;
  // A null error pointer is allowed: the status goes to this local and is dropped.
  std::int32_t& result = error ? *error : ignored;
  char magic[rkv::kMagicSize] = {};
  {
    CFileReader file;
    if (!file.open(path)) {
      result = status::cannot_open;
      return nullptr;
    }
    std::size_t count = 0;
    if (!file.read(magic, sizeof magic, count) || count != sizeof magic) {
      result = status::short_read;
      return nullptr;
    }
  }
  std::unique_ptr<playback_manage_t> reader;
  try {
    reader = reader_for(major_version(magic));
    if (!reader) {
      result = status::not_a_recording;
      return nullptr;
    }
    // Whatever code the reader's open returns, it is reported as not_a_recording, and the
    // unique_ptr frees the reader.
    if (reader->open(path, info) != status::ok) {
      result = status::not_a_recording;
      return nullptr;
    }
  } catch (...) {  // out of memory while opening: no reader, no exception out of the plug-in
    result = status::not_a_recording;
    return nullptr;
  }
  result = status::ok;
  // The caller owns the reader from here and must close and delete it, as
  // local_playback_impl::close does.
  return reader.release();
}

}  // namespace utility
