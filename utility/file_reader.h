#pragma once
// utility's input file stream, shared by the readers, the recorder and the name service.
//
// Paths are narrow texts: the user's code page on Windows (converted to the system's wide
// form here, so no process-wide locale is touched), UTF-8 bytes elsewhere. Files are opened
// binary with sharing that denies nothing, so a recording still being written can be read.
#include <cstdint>
#include <cstdio>
#include <ios>

namespace utility {

class CFileReader {
 public:
  CFileReader() = default;
  ~CFileReader() { close(); }
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // Whether the file is open afterwards. mode is accepted for the callers' habit of passing
  // std::ios::in | std::ios::binary; the file is always read as bytes.
  bool open(const char* path, std::ios::openmode mode = std::ios::in | std::ios::binary);
  // Reads up to n bytes; count receives the number read. False only when the system reported
  // an error (the end of the file is not one: a short count tells it).
  bool read(void* buffer, std::size_t n, std::size_t& count);
  // origin 0 = beginning, 1 = current position, 2 = end. Always true: a later read that finds
  // nothing there tells the caller.
  bool seek(int origin, std::int64_t offset);
  // The file's size in bytes (0 when unknown); the position is back at the beginning after.
  std::int64_t size();
  bool is_open() const { return file_ != nullptr; }
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace utility
