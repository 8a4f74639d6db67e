#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs them all within one time budget:
# as many at once as there are cores, each for its share of SECONDS (at least 10 s).
#   fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DRW_BUILD_FUZZ=ON -DRW_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz

targets=(build-fuzz/bin/fuzz_*)
jobs=$(nproc)
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
share=$(( seconds / rounds ))
(( share >= 10 )) || share=10

# Runs one target; the whole output goes to a log. A finding's report is shown in full, a clean
# run's summary only.
fuzz_one() {
  local target=$1 name corpus dict log
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  if [ -x "build-fuzz/bin/seeds_$name" ]; then "build-fuzz/bin/seeds_$name" "$corpus"; fi
  dict=fuzz/dictionaries/$name.dict
  local args=(-max_total_time="$share" -close_fd_mask=3 -print_final_stats=1 -rss_limit_mb=2048)
  [ -f "$dict" ] && args+=(-dict="$dict")
  log=build-fuzz/$name.log
  if "$target" "${args[@]}" "$corpus" >"$log" 2>&1; then
    printf '=== %s (%s s): clean\n%s\n' "$name" "$share" "$(tail -n 12 "$log")"
  else
    printf '=== %s (%s s): FAULT\n' "$name" "$share"
    cat "$log"
    echo "fuzz.sh: $name found a fault (full log: $log)" >&2
    return 1
  fi
}

echo "fuzzing ${#targets[@]} targets, $jobs at a time, $share s each"
failed=0
running=0
for target in "${targets[@]}"; do
  if (( running >= jobs )); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
