#pragma once
// utility's output file stream: the counterpart of CFileReader with the same path rules.
// Opening creates the file or empties an existing one.
#include <cstdint>
#include <cstdio>
#include <ios>

namespace utility {

class CFileWriter {
 public:
  CFileWriter() = default;
  ~CFileWriter() { close(); }
  CFileWriter(const CFileWriter&) = delete;
  CFileWriter& operator=(const CFileWriter&) = delete;

  bool open(const char* path, std::ios::openmode mode = std::ios::out | std::ios::binary);
  // False once the stream has failed (this write or an earlier one).
  bool write(const void* buffer, std::size_t n);
  // Hands what the stream's buffer holds to the system, so that it survives the end of the
  // process (not a power cut). False once the stream has failed.
  bool flush();
  // The current position, or -1.
  std::int64_t tell();
  // origin 0 = beginning, 1 = current position, 2 = end. Always true, as for CFileReader.
  bool seek(int origin, std::int64_t offset);
  bool is_open() const { return file_ != nullptr; }
  // True when every write and the close succeeded; a failed close marks the stream failed.
  bool close();
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace utility
