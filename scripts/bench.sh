#!/usr/bin/env bash
# Builds the benchmarks (preset default) and runs them all, or those whose
# names match FILTER, then prints the table of docs/performance.md: each
# benchmark with its anchor from the same run, the ratio and the
# allocations. The raw results stay in build/default/bench/results.json.
#
#   scripts/bench.sh [FILTER]
#
# VELTRA_SKIP_SETUP=1 skips the Debian package step. Run it on a machine
# doing nothing else: the frames are timed in elapsed time.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
cmake --preset default
cmake --build --preset default --target veltra_bench

results=build/default/bench/results.json
build/default/bench/veltra_bench --benchmark_filter="${1:-.}" \
  --benchmark_out="$results" --benchmark_out_format=json
python3 scripts/bench-table.py "$results"
