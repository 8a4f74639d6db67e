/*
 * Builds the CLI's one-line progress text: the done count, an ETA projected from the average time
 * per finished row, then each running row's label and shown status.
 */
#include "converter/cli/progress_line.h"

#include "converter/core/job_texts.h"


namespace {

std::wstring minutes_and_seconds(long long seconds) {
  std::wstring text = std::to_wstring(seconds / 60) + L":";
  const long long rest = seconds % 60;
  // Pads seconds to two digits, so 65 seconds reads 1:05.
  if (rest < 10) text += L"0";
  return text + std::to_wstring(rest);
}

}  // namespace

std::wstring progress_line(std::size_t done, std::size_t total, std::chrono::steady_clock::duration elapsed,
                           const std::vector<RunningRow>& running) {
  std::wstring line = std::to_wstring(done) + L" of " + std::to_wstring(total) + L" done, ETA ";
  if (done == 0 || done >= total) {
    line += done >= total ? L"0:00" : L"--";
  } else {
    const double per_row = std::chrono::duration<double>(elapsed).count() / static_cast<double>(done);
    // Adding 0.5 rounds to the nearest second: 2 of 5 done in 30 s gives 45 s, shown 0:45.
    line += minutes_and_seconds(static_cast<long long>(per_row * static_cast<double>(total - done) + 0.5));
  }
  for (const RunningRow& row : running) {
    line += L" | " + row.label + L" " + job_texts::shown_status(row.status);
  }
  return line;
}
