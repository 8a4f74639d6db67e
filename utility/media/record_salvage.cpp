#include "utility/media/record_salvage.h"

#include "rkv/record_walk.h"

#include <cstdio>
#include <memory>

namespace utility {

namespace {

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct last_record_t {
  std::uint64_t end = 0;  // frame area bytes up to the end of the last complete record
  std::uint64_t rel = 0;  // its time after the first frame
  bool found = false;
};

// Walks the records from `from` while they end within `limit` bytes of frame area.
last_record_t walk(std::FILE* file, std::uint64_t from, std::uint64_t limit) {
  last_record_t last;
  std::uint64_t at = from;
  while (at + rkv::kFrameHeadSizeV2 <= limit) {
    rkv::VideoFrameHead_V2 head{};
    if (!platform::seek(file, static_cast<std::int64_t>(rkv::kHeadSizeV3 + at), SEEK_SET) ||
        std::fread(&head, sizeof head, 1, file) != 1 || head.length == 0) {
      break;
    }
    const std::uint64_t next = at + rkv::record_span(rkv::layout_of(3), head.length);
    if (next > limit) break;
    last = {next, head.timestamp, true};
    at = next;
  }
  return last;
}

// The last complete record within `limit`, walked from the latest frame that appended an index
// entry: every such frame starts a record, so no walk covers more than one interval or two.
last_record_t last_complete_record(std::FILE* file, const record_index_t& index,
                                   std::uint64_t limit) {
  for (std::size_t k = index.entries().size(); k-- > 0;) {
    const std::uint64_t from = index.appended_by(k);
    if (from >= limit) continue;
    const last_record_t last = walk(file, from, limit);
    if (last.found) return last;
  }
  return walk(file, 0, limit);
}

bool complete_at(const platform::Path& path, rkv::RkVideoFileHead_V3& head,
                 const record_index_t& index, std::uint64_t area) {
  file_ptr file(platform::open_for_update(path));
  if (!file || !platform::truncate_file(file.get(), static_cast<std::int64_t>(rkv::kHeadSizeV3 + area))) {
    return false;
  }
  const auto& entries = index.entries();
  const std::uint32_t index_bytes = index.index_bytes();
  bool written = platform::seek(file.get(), 0, SEEK_END) &&
                 (entries.empty() ||
                  std::fwrite(entries.data(), sizeof entries[0], entries.size(), file.get()) ==
                      entries.size()) &&
                 std::fwrite(&index_bytes, sizeof index_bytes, 1, file.get()) == 1 &&
                 platform::seek(file.get(), 0, SEEK_SET) &&
                 std::fwrite(&head, sizeof head, 1, file.get()) == 1;
  written = std::fflush(file.get()) == 0 && written;
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace

bool salvage_recording(const platform::Path& path, rkv::RkVideoFileHead_V3 head,
                       record_index_t& index, std::uint64_t first_time) {
  std::uint64_t limit = 0;
  {
    file_ptr file(platform::open_for_reading(path));
    if (!file) return false;
    const std::int64_t size = platform::file_size(file.get());
    if (size > static_cast<std::int64_t>(rkv::kHeadSizeV3)) {
      limit = static_cast<std::uint64_t>(size) - rkv::kHeadSizeV3;
    }
  }
  // Each round that cannot write its ending gives up at least one interval of frames, so the
  // rounds are bounded by the number of index entries.
  for (;;) {
    last_record_t last;
    {
      file_ptr file(platform::open_for_reading(path));
      if (!file) return false;
      last = last_complete_record(file.get(), index, limit);
    }
    std::size_t kept = 0;
    while (kept < index.entries().size() && index.appended_by(kept) < last.end) ++kept;
    index.keep_first(kept);
    head.start_time = first_time;
    head.end_time = first_time + last.rel;
    head.duration_seconds = static_cast<std::uint32_t>(last.rel / 1000);
    if (complete_at(path, head, index, last.end)) return true;
    if (last.end == 0) return false;
    limit = kept > 0 ? index.appended_by(kept - 1) : 0;
  }
}

}  // namespace utility
