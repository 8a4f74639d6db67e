#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a bounded time.
#   fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DRW_BUILD_FUZZ=ON -DRW_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz
for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ -x "build-fuzz/bin/seeds_$name" ]; then "build-fuzz/bin/seeds_$name" "$corpus"; fi
  dict=fuzz/dictionaries/$name.dict
  args=(-max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 -rss_limit_mb=2048)
  [ -f "$dict" ] && args+=(-dict="$dict")
  echo "fuzzing $name for $seconds s"
  # The whole output goes to a log; a finding's report is shown in full, a clean run's summary
  # only.
  log=build-fuzz/$name.log
  if "$target" "${args[@]}" "$corpus" >"$log" 2>&1; then
    tail -n 12 "$log"
  else
    cat "$log"
    echo "fuzz.sh: $name found a fault (full log: $log)" >&2
    exit 1
  fi
done
