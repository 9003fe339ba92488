#!/usr/bin/env bash
# Sets up the machine, builds VeltraDX7 with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi

# Mesa's software rasteriser draws on the calling thread instead of worker
# threads. LeakSanitizer stops every thread of a process at its end to scan
# them, and a rasteriser thread being torn down at that moment now and then
# crashed its tracer ("Tracer caught signal 11") after a test had passed.
export LP_NUM_THREADS=0

preset=${VELTRA_PRESET:-sanitize}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "$@"
