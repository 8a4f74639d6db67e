#pragma once
// The machine's physical memory figures.
#include <cstdint>

namespace platform {

struct MemoryStatus {
  std::uint64_t total_physical = 0;      // bytes
  std::uint64_t available_physical = 0;  // bytes
  std::uint32_t memory_load = 0;         // percent of physical memory in use
};

bool query_memory_status(MemoryStatus& status);

}  // namespace platform
