// Writes a small starting corpus for the name table target.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // A table with CRLF lines, a repeated name with a leftover token, and blank lines with stray
  // spaces.
  const char* const seeds[] = {
      "camera1 192.168.1.20\r\ncamera2 192.168.1.21\r\n",
      "camera1 192.168.1.20 camera1 10.0.0.1 odd",
      " \r\n\r\n a b\n",
  };
  int n = 0;
  for (const char* seed : seeds) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
    // A file that cannot be opened is skipped; the run still ends with 0.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fputs(seed, file);
      std::fclose(file);
    }
  }
  return 0;
}
