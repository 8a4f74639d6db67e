#include "utility/cli/recording_repair.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rkv/end_trailer.h"
#include "rkv/format.h"
#include "rkv/record_index.h"

namespace repair {

bool memory_source_t::read_at(std::int64_t offset, void* buffer, std::size_t n) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) > size_ || n > size_ - static_cast<std::size_t>(offset)) {
    return false;
  }
  if (n != 0) std::memcpy(buffer, data_ + offset, n);
  return true;
}

bool memory_sink_t::write(const void* data, std::size_t n) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), from, from + n);
  return true;
}

namespace {

// Version 3 record offsets in the index are 32-bit: the repaired frame area stays below this.
constexpr std::uint64_t kIndexedAreaLimit = std::uint64_t{1} << 32;
// A seek index has one u32 per 3 s: a tail longer than this is no index left behind by a cut.
constexpr std::int64_t kLongestIndexTail = 4 << 20;
constexpr std::size_t kSearchChunk = 64 << 10;
constexpr std::size_t kCopyChunk = 1 << 20;

class walker_t {
 public:
  walker_t(byte_source_t& in, repair_plan_t& plan, std::int64_t area_end, std::int64_t index_start)
      : in_(in), plan_(plan), layout_(plan.layout), area_end_(area_end), index_start_(index_start),
        h_(static_cast<std::int64_t>(layout_.frame_head_size)) {}

  void walk();
  bool reached_index() const { return reached_index_; }
  bool cut_in_record() const { return cut_in_record_; }
  std::uint64_t passed_over() const { return passed_over_; }
  std::uint64_t latest_dropped_time() const { return latest_dropped_time_; }
  bool dropped_time_seen() const { return dropped_time_seen_; }

 private:
  enum class verdict_t { whole, damaged, cut, not_a_record };

  bool read_head(std::int64_t at, rkv::frame_head_t& head) {
    std::uint8_t bytes[rkv::kFrameHeadSizeV2] = {};
    if (at < 0 || at + h_ > area_end_ || !in_.read_at(at, bytes, layout_.frame_head_size)) return false;
    head = rkv::decode_frame_head(layout_, bytes);
    return true;
  }
  bool plausible(const rkv::frame_head_t& head) const {
    return head.length != 0 && head.length <= rkv::kLongestPayload &&
           rkv::player_takes(layout_.version, head.type);
  }
  bool starts_with_marker(std::int64_t at) {
    std::uint8_t bytes[4] = {};
    return in_.read_at(at, bytes, 4) && std::memcmp(bytes, rkv::kStartCode, 4) == 0;
  }
  // The bytes from `at` to the end of the file read as what is left of a version 3 index cut
  // short: offsets of records before `at`.
  bool index_tail_at(std::int64_t at);
  verdict_t judge(std::int64_t at, rkv::frame_head_t& head);
  // The next record start after `from` that is whole, by the players' search (start codes with
  // a record header in front of them, one step at a time); -1 when there is none.
  std::int64_t search_from(std::int64_t from);
  void note_dropped(const rkv::frame_head_t& head);

  byte_source_t& in_;
  repair_plan_t& plan_;
  const rkv::layout_t layout_;
  const std::int64_t area_end_;
  const std::int64_t index_start_;
  const std::int64_t h_;
  bool reached_index_ = false;
  bool cut_in_record_ = false;
  // The index-like end of the file (see index_tail_at), found once.
  bool tail_scanned_ = false;
  std::int64_t tail_start_ = -1;
  std::vector<std::uint32_t> tail_largest_;  // from the last u32 backward: the largest so far
  std::uint64_t passed_over_ = 0;
  std::uint64_t latest_dropped_time_ = 0;
  bool dropped_time_seen_ = false;
};

bool walker_t::index_tail_at(std::int64_t at) {
  if (layout_.version != 3 || at % 4 != 0) return false;
  if (!tail_scanned_) {
    // Once, from the end backward: how far the whole u32s at the end are multiples of 4 (as
    // record offsets and the trailer are), and the largest of them from each one on. Every
    // later question is then answered without reading again.
    tail_scanned_ = true;
    const std::int64_t last = area_end_ / 4 * 4 - 4;  // the last whole u32 on a 4-byte step
    const std::int64_t lowest = std::max(static_cast<std::int64_t>(layout_.header_size), area_end_ - kLongestIndexTail);
    std::uint32_t largest = 0;
    for (std::int64_t p = last; p >= lowest; p -= 4) {
      std::uint32_t entry = 0;
      if (!in_.read_at(p, &entry, 4) || entry % 4 != 0) break;
      largest = std::max(largest, entry);
      tail_largest_.push_back(largest);
      tail_start_ = p;
    }
  }
  if (tail_start_ < 0 || at < tail_start_) return false;
  // The entries from `at` on are offsets of records before `at`.
  const auto from_end = static_cast<std::size_t>((area_end_ / 4 * 4 - 4 - at) / 4);
  if (at + 4 > area_end_ || from_end >= tail_largest_.size()) return false;
  return static_cast<std::int64_t>(tail_largest_[from_end]) < at - static_cast<std::int64_t>(layout_.header_size);
}

walker_t::verdict_t walker_t::judge(std::int64_t at, rkv::frame_head_t& head) {
  if (!read_head(at, head) || !plausible(head)) return verdict_t::not_a_record;
  const std::int64_t payload_at = at + h_;
  if (!rkv::payload_whole(head.length, payload_at, area_end_)) return verdict_t::cut;
  if (rkv::holds_picture(layout_.version, head.type) &&
      (head.length < 4 || !starts_with_marker(payload_at))) {
    return verdict_t::damaged;
  }
  // A length that lies puts the next record header anywhere: what follows a whole record is
  // the end of the data, the seek index, or another record header.
  const auto next = at + static_cast<std::int64_t>(rkv::record_span(layout_, head.length));
  rkv::frame_head_t following;
  if (next + h_ > area_end_ || next == index_start_ || index_tail_at(next) ||
      (read_head(next, following) && plausible(following))) {
    return verdict_t::whole;
  }
  return verdict_t::damaged;
}

void walker_t::note_dropped(const rkv::frame_head_t& head) {
  ++plan_.dropped_frames;
  if (!dropped_time_seen_ || head.time > latest_dropped_time_) latest_dropped_time_ = head.time;
  dropped_time_seen_ = true;
}

std::int64_t walker_t::search_from(std::int64_t from) {
  const std::int64_t step = layout_.padded ? rkv::kPayloadAlignmentV3 : 1;
  std::vector<std::uint8_t> chunk;
  // Candidate record starts: from + step, from + 2 step, ...; the marker lies h bytes on.
  for (std::int64_t base = from + step; base + h_ + 4 <= area_end_;) {
    const std::int64_t marker_from = base + h_;
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kSearchChunk), area_end_ - marker_from));
    chunk.resize(n);
    if (!in_.read_at(marker_from, chunk.data(), n)) return -1;
    std::size_t i = 0;
    for (; i + 4 <= n; i += static_cast<std::size_t>(step)) {
      if (std::memcmp(chunk.data() + i, rkv::kStartCode, 4) != 0) continue;
      const std::int64_t candidate = base + static_cast<std::int64_t>(i);
      rkv::frame_head_t head;
      if (judge(candidate, head) == verdict_t::whole) return candidate;
    }
    base += static_cast<std::int64_t>(i);
  }
  return -1;
}

void walker_t::walk() {
  std::int64_t at = static_cast<std::int64_t>(layout_.header_size);
  std::uint64_t out_area = 0;
  for (;;) {
    if (at == index_start_) {
      reached_index_ = true;
      return;
    }
    if (at + h_ > area_end_) {
      if (at < area_end_) cut_in_record_ = true;  // a record header cut short
      return;
    }
    rkv::frame_head_t head;
    const verdict_t verdict = judge(at, head);
    if (verdict == verdict_t::whole) {
      const std::uint64_t span = rkv::record_span(layout_, head.length);
      if (layout_.version == 3 && out_area + span > kIndexedAreaLimit) {
        plan_.findings.emplace_back("frames beyond 4 GiB cannot be indexed and are left out");
        return;
      }
      out_area += span;
      plan_.records.push_back({at, head});
      at += static_cast<std::int64_t>(span);
      continue;
    }
    if (verdict == verdict_t::cut || verdict == verdict_t::damaged) note_dropped(head);
    const std::int64_t found = search_from(at);
    if (found < 0) {
      if (verdict == verdict_t::cut) cut_in_record_ = true;
      return;
    }
    ++passed_over_;
    at = found;
  }
}

std::uint64_t claimed_length_ms(const repair_plan_t& plan) {
  if (plan.layout.version == 1) {
    rkv::RkVideoFileHead_V1 head;
    std::memcpy(&head, plan.header.data(), sizeof head);
    return std::uint64_t{head.duration_seconds} * 1000;
  }
  rkv::RkVideoFileHeadV2Layout head;
  std::memcpy(&head, plan.header.data(), sizeof head);
  if (head.end_time > head.start_time) return head.end_time - head.start_time;
  return std::uint64_t{head.duration_seconds} * 1000;
}

std::string size_text(std::int64_t n) { return std::to_string(n); }

repair_plan_t refuse(repair_plan_t plan, std::string reason) {
  plan.usable = false;
  plan.reason = std::move(reason);
  return plan;
}

// The v3 header's times as the repaired file gets them: start from the damaged header when it
// has one, end at the latest kept frame.
struct v3_times_t {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t origin = 0;  // subtracted from stored times to get times after the start
};

v3_times_t v3_times(const repair_plan_t& plan) {
  rkv::RkVideoFileHeadV2Layout head;
  std::memcpy(&head, plan.header.data(), sizeof head);
  std::uint64_t latest = 0;
  for (const kept_record_t& record : plan.records) latest = std::max(latest, record.head.time);
  v3_times_t times;
  times.start = head.start_time;
  // Some writers store times on the header's clock: a first record at or after the start time
  // tells them, as it tells the players.
  const bool on_header_clock = head.start_time != 0 && !plan.records.empty() &&
                               plan.records.front().head.time >= head.start_time;
  times.origin = on_header_clock ? head.start_time : 0;
  times.end = on_header_clock ? latest : head.start_time + latest;
  return times;
}

}  // namespace

repair_plan_t plan_repair(byte_source_t& in) {
  repair_plan_t plan;
  const std::int64_t size = in.size();
  std::array<std::uint8_t, rkv::kMagicSize> magic{};
  if (size < static_cast<std::int64_t>(rkv::kMagicSize) || !in.read_at(0, magic.data(), magic.size())) {
    return refuse(std::move(plan), "the file holds " + size_text(std::max<std::int64_t>(size, 0)) +
                                       " bytes, fewer than the 32 of a version magic");
  }
  const int version = rkv::version_of_magic(magic.data());
  if (version == 0) {
    const bool zero = std::all_of(magic.begin(), magic.end(), [](std::uint8_t b) { return b == 0; });
    return refuse(std::move(plan),
                  zero ? "the header is zero: no version magic tells which recording this was"
                       : "no version magic (\"rkv v1.0\", \"rkv v2.0\" or \"rkv v3.0\") at the start: "
                         "not a recording");
  }
  plan.layout = rkv::layout_of(version);
  const auto header_size = static_cast<std::int64_t>(plan.layout.header_size);
  if (size < header_size) {
    return refuse(std::move(plan), "the header is cut: " + size_text(size) + " of its " +
                                       size_text(header_size) + " bytes are there");
  }
  plan.header.resize(plan.layout.header_size);
  if (!in.read_at(0, plan.header.data(), plan.header.size())) return refuse(std::move(plan), "the header cannot be read");

  std::int64_t area_end = size;
  std::int64_t index_start = -1;
  bool never_closed = false;
  if (version == 3) {
    rkv::RkVideoFileHeadV2Layout head;
    std::memcpy(&head, plan.header.data(), sizeof head);
    never_closed = head.start_time == 0 && head.end_time == 0;
    if (never_closed) {
      plan.findings.emplace_back("never closed: the header has no times and the file no index");
    }
    std::uint32_t index_bytes = 0;
    if (size >= header_size + static_cast<std::int64_t>(rkv::kIndexTrailerSize) &&
        in.read_at(size - static_cast<std::int64_t>(rkv::kIndexTrailerSize), &index_bytes, sizeof index_bytes)) {
      index_start = rkv::index_start_v3(index_bytes, size);
    }
  } else {
    std::uint8_t trailer[rkv::kEndTrailerSize];
    const bool read = size >= header_size + static_cast<std::int64_t>(rkv::kEndTrailerSize) &&
                      in.read_at(size - static_cast<std::int64_t>(rkv::kEndTrailerSize), trailer, sizeof trailer);
    area_end = rkv::frames_end_v1_v2(read ? trailer : nullptr, size, header_size);
    const auto trailer_start = size - static_cast<std::int64_t>(rkv::kEndTrailerSize);
    if (read && area_end == trailer_start) {
      std::uint32_t said = 0;
      std::memcpy(&said, trailer + rkv::kEndTrailerBlockSize, sizeof said);
      if (said != trailer_start) plan.findings.emplace_back("the end trailer points outside the frames");
    }
  }

  walker_t walker(in, plan, area_end, index_start);
  walker.walk();

  if (version == 3 && !never_closed && !walker.reached_index()) {
    plan.findings.emplace_back(index_start < 0
                                   ? "no seek index: the last 4 bytes are not the size of one"
                                   : "the seek index does not follow the last whole frame");
  }
  if (walker.cut_in_record()) plan.findings.emplace_back("cut inside a frame record");
  if (walker.passed_over() > 0) {
    plan.findings.emplace_back(std::to_string(walker.passed_over()) +
                               " damaged stretch(es) passed over to the next whole record");
  }

  std::uint64_t kept_span = 0;
  for (const kept_record_t& record : plan.records) {
    plan.kept_bytes += record.head.length;
    kept_span += rkv::record_span(plan.layout, record.head.length);
  }
  const std::int64_t frames_end = walker.reached_index() ? index_start : area_end;
  const auto area = static_cast<std::uint64_t>(std::max<std::int64_t>(frames_end - header_size, 0));
  plan.dropped_bytes = area > kept_span ? area - kept_span : 0;

  if (plan.records.empty()) return refuse(std::move(plan), "no whole frame record follows the header");

  std::uint64_t first = plan.records.front().head.time;
  std::uint64_t latest = first;
  for (const kept_record_t& record : plan.records) latest = std::max(latest, record.head.time);
  plan.kept_ms = latest - first;
  std::uint64_t known = std::max(claimed_length_ms(plan), plan.kept_ms);
  if (walker.dropped_time_seen() && walker.latest_dropped_time() > first) {
    known = std::max(known, walker.latest_dropped_time() - first);
  }
  plan.dropped_ms = known - plan.kept_ms;

  if (version == 3) {
    const v3_times_t times = v3_times(plan);
    // A header whose start and end are both 0 is what a never-closed file has: no player takes it.
    if (times.start == 0 && times.end == 0) {
      return refuse(std::move(plan), "the whole frames all lie at time 0 and the header has no start "
                                     "time: the players take no recording without a length");
    }
  }
  plan.usable = true;
  return plan;
}

namespace {

bool copy_range(byte_source_t& in, std::int64_t from, std::uint64_t n, byte_sink_t& out,
                std::vector<std::uint8_t>& buffer) {
  while (n > 0) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyChunk));
    buffer.resize(part);
    if (!in.read_at(from, buffer.data(), part) || !out.write(buffer.data(), part)) return false;
    from += static_cast<std::int64_t>(part);
    n -= part;
  }
  return true;
}

bool write_record(byte_source_t& in, const rkv::layout_t& layout, const kept_record_t& record,
                  byte_sink_t& out, std::vector<std::uint8_t>& buffer) {
  static constexpr std::uint8_t kZeros[rkv::kPayloadAlignmentV3] = {};
  const std::int64_t h = static_cast<std::int64_t>(layout.frame_head_size);
  if (!copy_range(in, record.at, static_cast<std::uint64_t>(h) + record.head.length, out, buffer)) return false;
  const std::uint32_t padding = layout.padded ? rkv::padding_after_payload_v3(record.head.length) : 0;
  return padding == 0 || out.write(kZeros, padding);
}

}  // namespace

bool write_repaired(byte_source_t& in, const repair_plan_t& plan, byte_sink_t& out) {
  if (!plan.usable) return false;
  const rkv::layout_t& layout = plan.layout;
  std::vector<std::uint8_t> header = plan.header;
  // The magic as every reader compares it, whatever followed its terminator.
  const char* magic = layout.version == 1 ? rkv::kMagicV1 : layout.version == 2 ? rkv::kMagicV2 : rkv::kMagicV3;
  std::memset(header.data(), 0, rkv::kMagicSize);
  std::memcpy(header.data(), magic, std::strlen(magic));

  std::vector<std::uint8_t> buffer;
  if (layout.version == 3) {
    const v3_times_t times = v3_times(plan);
    rkv::RkVideoFileHead_V3 head;
    std::memcpy(&head, header.data(), sizeof head);
    head.head_size = static_cast<std::uint32_t>(rkv::kHeadSizeV3);
    head.start_time = times.start;
    head.end_time = times.end;
    head.duration_seconds = static_cast<std::uint32_t>((times.end - times.start) / 1000);
    if (!out.write(&head, sizeof head)) return false;

    rkv::record_index_t index;
    std::uint64_t offset = 0;
    for (const kept_record_t& record : plan.records) {
      const std::uint64_t rel = record.head.time >= times.origin ? record.head.time - times.origin : 0;
      const auto at = static_cast<std::uint32_t>(offset);
      index.remember(record.head.type, rel, at);
      index.on_frame(times.start + rel, rel, at);
      if (!write_record(in, layout, record, out, buffer)) return false;
      offset += rkv::record_span(layout, record.head.length);
    }
    const auto& entries = index.entries();
    const std::uint32_t index_bytes = index.index_bytes();
    return (entries.empty() || out.write(entries.data(), entries.size() * sizeof entries[0])) &&
           out.write(&index_bytes, sizeof index_bytes);
  }

  if (!out.write(header.data(), header.size())) return false;
  std::uint64_t frames_end = header.size();
  for (const kept_record_t& record : plan.records) {
    if (!write_record(in, layout, record, out, buffer)) return false;
    frames_end += rkv::record_span(layout, record.head.length);
  }
  // The trailer holds a 32-bit offset; a longer recording is read to its end without one.
  if (frames_end > UINT32_MAX) return true;
  char block[rkv::kEndTrailerBlockSize] = {};
  std::memcpy(block, rkv::kEndTrailerTag, rkv::kEndTrailerTagSize);
  const auto end = static_cast<std::uint32_t>(frames_end);
  return out.write(block, sizeof block) && out.write(&end, sizeof end);
}

}  // namespace repair
