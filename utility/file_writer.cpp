/*
 * Writes through a C stdio stream with a sticky failure flag. Once an open, write, flush, seek or
 * close fails, later writes and flushes refuse and close reports false, until the next open resets
 * the flag.
 */
#include "utility/file_writer.h"

#include "platform/files.h"
#include "utility/file_path.h"

namespace utility {

bool CFileWriter::open(const char* path, std::ios::openmode /*mode*/) {
  close();
  failed_ = false;
  if (!path) return false;
  file_ = platform::open_for_writing(path_from_narrow(path));
  if (!file_) failed_ = true;
  return file_ != nullptr;
}

bool CFileWriter::flush() {
  if (!file_) failed_ = true;
  if (failed_) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool CFileWriter::write(const void* buffer, std::size_t n) {
  if (!file_) failed_ = true;
  if (failed_) return false;
  // A zero-length write never reaches fwrite, so it succeeds whenever the stream has not failed.
  if (n != 0 && std::fwrite(buffer, 1, n, file_) != n) failed_ = true;
  return !failed_;
}

std::int64_t CFileWriter::tell() { return file_ ? platform::tell(file_) : -1; }

bool CFileWriter::seek(int origin, std::int64_t offset) {
  if (file_) {
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (!platform::seek(file_, offset, whence)) failed_ = true;
  }
  return true;
}

bool CFileWriter::close() {
  if (file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace utility
