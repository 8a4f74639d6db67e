#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: Linux (plain, with ASan + UBSan, and
# the multithreaded parts (nexa, the conversion job, the socket library and the device search)
# with TSan), the fuzz targets for a bounded time, and the 32-bit Windows cross
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${RW_FUZZ_SECONDS:-60}
step() { printf '\n=== %s\n' "$*"; }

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
step "nexa, conversion job, socket library and device search tests with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRW_SANITIZE=thread >/dev/null
cmake --build build-tsan --target nexa_tests converter_job_tests companion_tests \
  utility_network_tests device_search_netns_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/nexa_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/converter_job_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/companion_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/utility_network_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/device_search_netns_tests

step "Fuzz targets, ${fuzz_seconds} s each"
./scripts/fuzz.sh "$fuzz_seconds"

step "Windows (i686) cross build and tests under Wine"
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-win32
# The window tests need an X server: the session starts its own Xvfb, away from any desktop.
unset DISPLAY
./scripts/wine-session.sh start build-win32
trap './scripts/wine-session.sh stop build-win32' EXIT
WINEPREFIX=$PWD/build-win32/wineprefix ctest --test-dir build-win32 --output-on-failure -j "$jobs"

step "All tests passed"
