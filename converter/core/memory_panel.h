#pragma once
// The figures of the window's memory panel.
#include <cstdint>
#include <optional>

#include "platform/memory_status.h"

struct MemoryPanelFigures {
  std::uint64_t total_mb = 0;
  std::uint64_t available_mb = 0;
  std::uint64_t free_percent = 0;
};

// Whole mebibytes, from the full 64-bit byte counts, and 100 minus the memory load.
constexpr MemoryPanelFigures memory_panel_figures(const platform::MemoryStatus& status) {
  return {status.total_physical / (1024 * 1024), status.available_physical / (1024 * 1024),
          100u - (status.memory_load > 100 ? 100u : status.memory_load)};
}

inline std::optional<MemoryPanelFigures> current_memory_panel_figures() {
  platform::MemoryStatus status;
  if (!platform::query_memory_status(status)) return std::nullopt;
  return memory_panel_figures(status);
}
