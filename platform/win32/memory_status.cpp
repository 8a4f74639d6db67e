/*
 * Fills MemoryStatus with total and available physical memory and the load percentage, leaving it
 * untouched when the query fails.
 */
#include "platform/memory_status.h"

#include <windows.h>

namespace platform {

bool query_memory_status(MemoryStatus& status) {
  MEMORYSTATUSEX figures{};
  figures.dwLength = sizeof figures;
  if (!GlobalMemoryStatusEx(&figures)) return false;
  status.total_physical = figures.ullTotalPhys;
  status.available_physical = figures.ullAvailPhys;
  status.memory_load = figures.dwMemoryLoad;
  return true;
}

}  // namespace platform
