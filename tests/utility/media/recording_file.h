/*
 * parse_v3 loads the whole file with file_bytes, copies the fixed header, reads the index length
 * from the file's last four bytes, then walks records from the end of the header up to where the
 * index begins. Any inconsistency adds a gtest failure and returns early with ok still false,
 * keeping whatever records were already parsed. field_text turns a fixed-size text field into a
 * string.
 */
#pragma once
// A version 3 recording taken apart byte by byte, strictly: every record must fit the frame
// area exactly and the index must sit where its trailer says. Tests compare the parts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "rkv/format.h"

namespace rectest {

using Bytes = std::vector<std::uint8_t>;

struct ParsedRecord {
  std::uint32_t offset = 0;  // from the end of the header
  rkv::VideoFrameHead_V2 head{};
  Bytes payload;
  Bytes padding;
};

struct ParsedRecording {
  bool ok = false;
  rkv::RkVideoFileHead_V3 head{};
  std::vector<ParsedRecord> records;
  std::vector<std::uint32_t> index;
  std::uint64_t size = 0;
};

inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline ParsedRecording parse_v3(const std::filesystem::path& path) {
  ParsedRecording out;
  const Bytes bytes = file_bytes(path);
  out.size = bytes.size();
  // Anything shorter than a header plus the four-byte trailer cannot hold even an empty index.
  if (bytes.size() < rkv::kHeadSizeV3 + 4) {
    ADD_FAILURE() << path << ": " << bytes.size() << " bytes";
    return out;
  }
  std::memcpy(&out.head, bytes.data(), sizeof out.head);
  std::uint32_t index_bytes = 0;
  std::memcpy(&index_bytes, bytes.data() + bytes.size() - 4, 4);
  // The index must be whole 32-bit entries and must fit between header and trailer. The size check
  // above keeps the subtraction here from wrapping.
  if (index_bytes % 4 != 0 || index_bytes > bytes.size() - rkv::kHeadSizeV3 - 4) {
    ADD_FAILURE() << path << ": index of " << index_bytes << " bytes";
    return out;
  }
  // The frame area ends where the index begins: with an 8-byte index it stops 12 bytes before the
  // file's end.
  const std::size_t area_end = bytes.size() - 4 - index_bytes;
  out.index.resize(index_bytes / 4);
  std::memcpy(out.index.data(), bytes.data() + area_end, index_bytes);
  std::size_t at = rkv::kHeadSizeV3;
  while (at < area_end) {
    ParsedRecord r;
    // Offsets count from the end of the header, the same origin as index entries, so tests can
    // match an entry to its record.
    r.offset = static_cast<std::uint32_t>(at - rkv::kHeadSizeV3);
    if (at + sizeof r.head > area_end) {
      ADD_FAILURE() << path << ": record header cut at " << r.offset;
      return out;
    }
    std::memcpy(&r.head, bytes.data() + at, sizeof r.head);
    // Padding depends only on the payload length, so the bounds check below covers payload and
    // padding together.
    const std::size_t padding = rkv::padding_after_payload_v3(r.head.length);
    const std::size_t payload_at = at + sizeof r.head;
    if (payload_at + r.head.length + padding > area_end) {
      ADD_FAILURE() << path << ": record at " << r.offset << " runs past the frame area";
      return out;
    }
    r.payload.assign(bytes.begin() + std::ptrdiff_t(payload_at),
                     bytes.begin() + std::ptrdiff_t(payload_at + r.head.length));
    r.padding.assign(bytes.begin() + std::ptrdiff_t(payload_at + r.head.length),
                     bytes.begin() + std::ptrdiff_t(payload_at + r.head.length + padding));
    // The next record starts right after this one's padding. The loop ends exactly at area_end
    // only when the records fill the area completely.
    at = payload_at + r.head.length + padding;
    out.records.push_back(std::move(r));
  }
  out.ok = true;
  return out;
}

// strnlen stops at the field's size, so a field with no terminator still gives at most
// kTextFieldSize characters.
inline std::string field_text(const char (&field)[rkv::kTextFieldSize]) {
  return std::string(field, strnlen(field, rkv::kTextFieldSize));
}

}  // namespace rectest
