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
  # The three playback reader targets share one target's time between them.
  budget=$seconds
  case $name in fuzz_playback_v*) budget=$(( seconds / 3 > 0 ? seconds / 3 : 1 )) ;; esac
  args=(-max_total_time="$budget" -close_fd_mask=3 -print_final_stats=1 -rss_limit_mb=2048)
  [ -f "$dict" ] && args+=(-dict="$dict")
  echo "fuzzing $name for $budget s"
  "$target" "${args[@]}" "$corpus" 2>&1 | tail -n 12
done
