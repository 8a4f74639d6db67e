#pragma once
// The one line a terminal shows while the CLI converts: how many rows are done, when all will
// be, and how far each recording being converted has got.
#include <chrono>
#include <string>
#include <vector>

struct RunningRow {
  std::wstring label;
  std::wstring status;  // a percentage ("45") or activity dots
};

// "3 of 40 done, ETA 1:05 | ch01/0004.rkv 45% | ch02/0004.rkv ．．": the time left is the time
// taken so far per row done, times the rows left; "ETA --" until a row is done.
std::wstring progress_line(std::size_t done, std::size_t total, std::chrono::steady_clock::duration elapsed,
                           const std::vector<RunningRow>& running);
