// The parts of the file facility that need nothing but seek, tell and the standard library.
#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::int64_t file_size(std::FILE* file) {
  const std::int64_t here = tell(file);
  if (here < 0 || !seek(file, 0, SEEK_END)) return -1;
  const std::int64_t size = tell(file);
  if (!seek(file, here, SEEK_SET)) return -1;
  return size;
}

bool delete_file(const Path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace platform
