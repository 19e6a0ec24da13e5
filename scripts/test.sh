#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build with warnings as errors,
# once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVANE_WERROR=ON >/dev/null
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVANE_WERROR=ON \
      -DMARVANE_SANITIZE=ON -DMARVANE_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs"
# Qt keeps some process-wide allocations to the end; leaks are checked in the core tests.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"
echo "All tests passed."
