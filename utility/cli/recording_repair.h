#pragma once
// Repair of a recording that was cut, never closed or damaged: the frame records that are whole
// are found by the readers' own walk (rkv/record_walk.h) and written, in order, into a new
// complete recording of the same version. Version 3 gets the padding, a fresh seek index by the
// recorder's rule, its trailer and header times taken from the frames; versions 1 and 2 get an
// end trailer.
//
// A record counts as whole when a player takes its code, its payload lies whole in the frame
// area, a picture's payload begins with the start code, and what follows it is the end of the
// data or another record header. Anything else is skipped up to the next start code that has a
// whole record in front of it, as the players resynchronise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rkv/record_walk.h"

namespace repair {

// The recording read, from any place.
class byte_source_t {
 public:
  virtual ~byte_source_t() = default;
  virtual std::int64_t size() const = 0;
  // Exactly n bytes from offset; false when they are not all there.
  virtual bool read_at(std::int64_t offset, void* buffer, std::size_t n) = 0;
};

// Where the repaired recording goes, front to back.
class byte_sink_t {
 public:
  virtual ~byte_sink_t() = default;
  virtual bool write(const void* data, std::size_t n) = 0;
};

class memory_source_t final : public byte_source_t {
 public:
  memory_source_t(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(size_); }
  bool read_at(std::int64_t offset, void* buffer, std::size_t n) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class memory_sink_t final : public byte_sink_t {
 public:
  bool write(const void* data, std::size_t n) override;
  std::vector<std::uint8_t> bytes;
};

struct kept_record_t {
  std::int64_t at = 0;  // the record's start in the damaged file
  rkv::frame_head_t head;
};

struct repair_plan_t {
  bool usable = false;   // at least one whole frame: a recording can be written
  std::string reason;    // why not, when not usable
  rkv::layout_t layout;
  std::vector<std::uint8_t> header;  // the damaged file's header, header_size bytes
  std::vector<kept_record_t> records;
  // What was found wrong, in words for people ("never closed: no times and no index").
  std::vector<std::string> findings;

  // Counts for the report.
  std::uint64_t kept_bytes = 0;       // payload bytes of the kept frames
  std::uint64_t kept_ms = 0;          // last kept frame's time minus the first's
  std::uint64_t dropped_frames = 0;   // record headers whose record was not whole
  std::uint64_t dropped_bytes = 0;    // frame area bytes not carried over
  std::uint64_t dropped_ms = 0;       // the length the file claimed or its frames showed, beyond
                                      // the kept frames
};

// Reads the damaged recording and decides what is kept. Reads only.
repair_plan_t plan_repair(byte_source_t& in);

// Writes the complete recording of the plan's version. False when the sink refused a write.
bool write_repaired(byte_source_t& in, const repair_plan_t& plan, byte_sink_t& out);

}  // namespace repair
