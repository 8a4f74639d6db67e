// Feeds arbitrary bytes to the repair of recordings, as the damaged file. Whatever it keeps must
// come out as a recording that a second repair takes whole: every frame kept again, nothing
// dropped, the same bytes written. Any crash, leak, overflow, endless loop or output larger than
// the input's frames and a fresh index is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utility/cli/recording_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  repair::memory_source_t in(data, size);
  const repair::repair_plan_t plan = repair::plan_repair(in);
  if (!plan.usable) {
    if (plan.reason.empty()) __builtin_trap();
    return 0;
  }
  repair::memory_sink_t out;
  if (!repair::write_repaired(in, plan, out)) __builtin_trap();
  // Each kept record brings at most 3 bytes of padding and a 4-byte index entry; the header and
  // an index trailer or end trailer come once.
  if (out.bytes.size() > size + 7 * plan.records.size() + 64) __builtin_trap();

  repair::memory_source_t repaired(out.bytes.data(), out.bytes.size());
  const repair::repair_plan_t again = repair::plan_repair(repaired);
  if (!again.usable || again.records.size() != plan.records.size() || again.dropped_frames != 0 ||
      again.dropped_bytes != 0 || again.layout.version != plan.layout.version) {
    __builtin_trap();
  }
  for (std::size_t k = 0; k < plan.records.size(); ++k) {
    const auto& a = plan.records[k].head;
    const auto& b = again.records[k].head;
    if (a.type != b.type || a.time != b.time || a.length != b.length) __builtin_trap();
  }
  repair::memory_sink_t second;
  if (!repair::write_repaired(repaired, again, second) || second.bytes != out.bytes) __builtin_trap();
  return 0;
}
