#include "platform/files.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/text.h"

namespace platform {

std::FILE* open_for_reading(const Path& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* open_for_writing(const Path& path) { return std::fopen(path.c_str(), "wb"); }

bool seek(std::FILE* file, std::int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t tell(std::FILE* file) { return static_cast<std::int64_t>(ftello(file)); }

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

Path path_from_wide(std::wstring_view text) { return Path(utf8_from_wide(text)); }

std::wstring wide_from_path(const Path& path) { return wide_from_utf8(path.native()); }

std::string display_text(const Path& path) { return path.native(); }

Path executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return Path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
