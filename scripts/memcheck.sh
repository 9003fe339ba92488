#!/usr/bin/env bash
# Runs the proof host under valgrind's memcheck: the whole engine started
# headless (EGL on Mesa's llvmpipe, sound on "No sound") loads, renders and
# frees a small scene CYCLES times (default 100) with its textures, the
# render-to-texture effects, sprites, a module and an MP3 stream
# (tests/proof/proof_host.cpp), then shuts down.
#
#   scripts/memcheck.sh [CYCLES [FRAMES]]
#
# It fails (status 1) on any invalid read or write, use of an uninitialised
# value, or memory definitely or indirectly lost. "Possibly lost" and
# "still reachable" blocks are listed in the log but are no failure: Mesa's
# shader compiler keeps its caches until the process ends. Suppressed are
# only reports from the driver and system libraries, each explained in
# tests/proof/valgrind-drivers.supp. The full log goes to
# build/memcheck/memcheck.log.
#
# VELTRA_SKIP_SETUP=1 skips the Debian package step.
set -euo pipefail
cd "$(dirname "$0")/.."

cycles=${1:-100}
frames=${2:-8}

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target veltra_proof_host

mkdir -p build/memcheck
log=build/memcheck/memcheck.log
start=$(date +%s)
status=0
# One rendering thread in llvmpipe: valgrind runs one thread at a time anyway.
VELTRA_HEADLESS=1 LP_NUM_THREADS=0 valgrind --tool=memcheck \
  --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=1 \
  --num-callers=40 --suppressions=tests/proof/valgrind-drivers.supp \
  --log-file="$log" \
  build/default/tests/proof/veltra_proof_host cycles "$cycles" "$frames" || status=$?
end=$(date +%s)

grep -E "definitely lost:|indirectly lost:|possibly lost:|still reachable:|suppressed:|ERROR SUMMARY:" "$log" |
  sed 's/^==[0-9]*== *//'
echo "memcheck: $cycles cycles in $((end - start)) s, exit status $status (log: $log)"
exit "$status"
