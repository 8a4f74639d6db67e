#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: Linux (plain, with ASan + UBSan, and
# the multithreaded parts (nexa, the conversion job, local playback, the socket library and the
# device search) with TSan), the fuzz targets for a bounded time, and both Windows cross builds:
# the 64-bit one's tests under 64-bit Wine always, the 32-bit one's under 32-bit Wine where this
# machine can run 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${RW_FUZZ_SECONDS:-120}
step() { printf '\n=== %s\n' "$*"; }

# Every build goes through ccache: a later run on this machine, even from a fresh clone in
# another folder, recompiles only what changed.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
fi

step "Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRW_BUILD_BENCH=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

step "Linux tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRW_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The window tests stay out: Qt's own atomics are not instrumented, so TSan reports its signal
# plumbing, not our code.
step "nexa, conversion job, playback, socket library and device search tests with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRW_SANITIZE=thread >/dev/null
cmake --build build-tsan --target nexa_tests converter_job_tests utility utility_playback_tests \
  companion_tests utility_network_tests device_search_netns_tests push_service_netns_tests \
  push_clock_step_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/nexa_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/converter_job_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/utility_playback_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/companion_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/utility_network_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/device_search_netns_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/push_service_netns_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/push_clock_step_tests

step "Fuzz targets, ${fuzz_seconds} s in all"
./scripts/fuzz.sh "$fuzz_seconds"

step "Windows cross builds: x86_64 (build-win64) and i686 (build-win32)"
# Both are always built: the 32-bit one's compile-time layout checks hold on every machine.
for arch in x86_64 i686; do
  folder=build-win64
  [[ $arch == i686 ]] && folder=build-win32
  # The installer test takes its recordings and reference picture from the Linux build.
  cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRW_LINUX_BUILD_DIR="$PWD/build" >/dev/null
  cmake --build "$folder"
done

# The window tests need an X server: each session starts its own Xvfb, away from any desktop.
unset DISPLAY
sessions=()
stop_sessions() {
  local folder
  for folder in "${sessions[@]}"; do ./scripts/wine-session.sh stop "$folder"; done
}
# Set before a start, so that a start that fails half-way leaves no Xvfb or wineserver behind.
trap stop_sessions EXIT
windows_tests() {  # BUILD_FOLDER
  sessions+=("$1")
  ./scripts/wine-session.sh start "$1"
  WINEPREFIX=$PWD/$1/wineprefix ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

suites_run=("x86_64 under 64-bit Wine")
step "Windows (x86_64) tests under 64-bit Wine"
windows_tests build-win64

# Some machines of this kind refuse 32-bit Linux programs ("Exec format error"), and 32-bit Wine
# is one. Try its loader: status 126 (found but not executable) means the kernel refused it.
wine32_status=0
wine32_output=$(/usr/lib/wine/wine --version 2>&1) || wine32_status=$?
if [[ $wine32_status -eq 0 ]]; then
  step "Windows (i686) tests under 32-bit Wine"
  windows_tests build-win32
  suites_run+=("i686 under 32-bit Wine")
elif [[ $wine32_status -eq 126 ]]; then
  step "32-bit Windows tests skipped: this machine cannot run 32-bit programs"
  printf '(/usr/lib/wine/wine --version: %s)\n' "$wine32_output"
  # Its installer is still made (its test would make it): CI builds both installers.
  cpack --config build-win32/CPackConfig.cmake -B build-win32/installer >/dev/null
  echo "32-bit installer made: $(ls build-win32/installer/*.exe)"
else
  echo "32-bit Wine is installed but fails (exit $wine32_status): $wine32_output" >&2
  exit 1
fi

step "All tests passed; Windows test suites run: $(IFS=,; echo "${suites_run[*]}" | sed 's/,/, /g')"
