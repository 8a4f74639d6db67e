/*
 * Reads a file through a C stdio stream opened by the platform layer. Every call tolerates a
 * closed reader, and size() leaves the position back at the start.
 */
#include "utility/file_reader.h"

#include "platform/files.h"
#include "utility/file_path.h"

namespace utility {

bool CFileReader::open(const char* path, std::ios::openmode /*mode*/) {
  close();
  if (!path) return false;
  file_ = platform::open_for_reading(path_from_narrow(path));
  return file_ != nullptr;
}

bool CFileReader::read(void* buffer, std::size_t n, std::size_t& count) {
  count = 0;
  if (!file_) return false;
  if (n == 0) return true;
  count = std::fread(buffer, 1, n, file_);
  // ferror is checked before the flags are cleared, so a short count at the end of the file still
  // returns true.
  const bool failed = std::ferror(file_) != 0;
  std::clearerr(file_);  // a later seek and read start afresh
  return !failed;
}

bool CFileReader::seek(int origin, std::int64_t offset) {
  if (file_) {
    // Any origin other than 1 or 2 counts as the beginning.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    platform::seek(file_, offset, whence);
  }
  return true;
}

std::int64_t CFileReader::size() {
  if (!file_) return 0;
  platform::seek(file_, 0, SEEK_END);
  const std::int64_t end = platform::tell(file_);
  platform::seek(file_, 0, SEEK_SET);
  return end < 0 ? 0 : end;
}

void CFileReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace utility
