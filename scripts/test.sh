#!/usr/bin/env bash
# Builds everything and runs every test three times, each build with warnings as errors:
# RelWithDebInfo, Release (the optimisation scripts/run.sh builds with, where GCC finds
# warnings it does not find at -O2) and Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# A real CUPS queue printing into PDF files, for the printing test that uses one.
bash "$here/scripts/cups_pdf.sh" >/dev/null 2>&1 || echo "No CUPS PDF queue could be set up; cups_print_test skips."

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVANE_WERROR=ON >/dev/null
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" --output-on-failure --timeout 300 -j "$jobs"

cmake -S "$here" -B "$here/build-release-check" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVANE_WERROR=ON >/dev/null
cmake --build "$here/build-release-check" -j "$jobs"
ctest --test-dir "$here/build-release-check" --output-on-failure --timeout 300 -j "$jobs"

cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVANE_WERROR=ON \
      -DMARVANE_SANITIZE=ON -DMARVANE_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs"
# Qt keeps some process-wide allocations to the end; leaks are checked in the core tests.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure --timeout 300 -j "$jobs"
echo "All tests passed."
