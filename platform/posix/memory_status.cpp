/*
 * Reads physical memory figures from the MemTotal and MemAvailable lines of /proc/meminfo, which
 * gives them in KiB.
 */
#include "platform/memory_status.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool query_memory_status(MemoryStatus& status) {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr) return false;
  unsigned long long total_kib = 0, available_kib = 0;
  bool have_total = false, have_available = false;
  char line[256];
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    // Every line is tried against both patterns and a match sets its flag for good, so the order
    // of the lines does not matter.
    have_total |= std::sscanf(line, "MemTotal: %llu kB", &total_kib) == 1;
    have_available |= std::sscanf(line, "MemAvailable: %llu kB", &available_kib) == 1;
  }
  std::fclose(meminfo);
  // A missing line, a zero total (the divisor below) or more available than total gives no status.
  if (!have_total || !have_available || total_kib == 0 || available_kib > total_kib) return false;

  status.total_physical = total_kib * 1024;
  // For example, 8000 KiB total and 2000 available give (6000 * 100 + 4000) / 8000 = 75 percent.
  status.available_physical = available_kib * 1024;
  // In use, as a rounded percentage, the way Windows reports its memory load.
  status.memory_load =
      static_cast<std::uint32_t>(((total_kib - available_kib) * 100 + total_kib / 2) / total_kib);
  return true;
}

}  // namespace platform
