#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each in turn, one process at a time,
# for the given number of seconds (default 600): a 1-second timeout per
# input, leak detection, a 2 GiB memory limit.
#
#   scripts/fuzz.sh [SECONDS] [TARGET[:SECONDS]...]
#
# Targets: archive scene object keyframes jpeg settings module mp3 (default:
# all); a target given as NAME:SECONDS runs for its own number of seconds.
# Each run starts from fuzz/corpus/<target>, fuzz/regressions/<target> and,
# when ../shared/samples is there, the sample files of its kind; what it
# adds goes to build/fuzz/corpus/<target>. A fault is written to
# build/fuzz/findings/<target>/, the log to build/fuzz/logs/<target>.log;
# each run adds a line (time, target, seconds, executions, exit status) to
# build/fuzz/logs/history.txt, from which the executions add up.
#
# VELTRA_FUZZ_SAVE=1 runs without the samples, in build/fuzz/saved/<target>,
# and then merges what it found into fuzz/corpus/<target> (the smallest set of
# inputs that keeps the coverage): nothing made from the samples may enter
# the project.
# VELTRA_FUZZ_PRESET=fuzz-fast fuzzes with the targets built without
# AddressSanitizer (UndefinedBehaviorSanitizer only). It is for the module
# target, whose time under AddressSanitizer goes to the sanitizer's allocator
# serving libopenmpt (not instrumented itself): about 20 times as many inputs
# a second. After each such run the corpus is replayed once under the fuzz
# build, with AddressSanitizer and leak detection; a fault there fails the run.
# VELTRA_SKIP_SETUP=1 skips the Debian package step.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(archive scene object keyframes jpeg settings module mp3)
fi

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
preset=${VELTRA_FUZZ_PRESET:-fuzz}
cmake --preset fuzz
cmake --build --preset fuzz
if [ "$preset" != "fuzz" ]; then
  cmake --preset "$preset"
  cmake --build --preset "$preset"
fi

# Largest input the fuzzer makes, per target: large enough for the files of
# its kind, small enough to keep executions quick. 64 KiB of MP3 hold the
# tags and over a hundred frames; longer inputs only made the decoder search
# longer stretches of damaged data a few bytes at a time.
max_len() {
  case "$1" in
    keyframes | settings) echo 4096 ;;
    module) echo 262144 ;;
    *) echo 65536 ;;
  esac
}

# The folder of ../shared/samples holding files of the target's kind.
samples_of() {
  case "$1" in
    object) echo lwo ;;
    scene) echo lws ;;
    jpeg) echo jpg ;;
    module) echo music ;;
    mp3) echo mp3 ;;
  esac
}

work=build/fuzz
save=${VELTRA_FUZZ_SAVE:-0}
corpora=$work/corpus
if [ "$save" = "1" ]; then
  corpora=$work/saved
fi
failed=()
summary=()
for request in "${targets[@]}"; do
  target=${request%%:*}
  target_seconds=$seconds
  if [ "$request" != "$target" ]; then
    target_seconds=${request#*:}
  fi
  program=build/$preset/fuzz/veltra_fuzz_$target
  corpus=$corpora/$target
  findings=$work/findings/$target
  log=$work/logs/$target.log
  mkdir -p "$corpus" "$findings" "$work/logs" "fuzz/regressions/$target"
  seeds=("fuzz/corpus/$target" "fuzz/regressions/$target")
  samples=../shared/samples/$(samples_of "$target")
  if [ "$save" != "1" ] && [ -n "$(samples_of "$target")" ] && [ -d "$samples" ]; then
    seeds+=("$samples")
  fi

  echo "== $target: $target_seconds s"
  status=0
  "$program" "$corpus" "${seeds[@]}" \
    -max_total_time="$target_seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
    -max_len="$(max_len "$target")" -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$PWD/$findings/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$target: ${runs:-?} executions, exit status $status")
  notes=$([ "$save" = "1" ] && echo ", saving run")$([ "$preset" != "fuzz" ] && echo ", $preset build")
  if [ "$preset" != "fuzz" ] && [ "$status" -eq 0 ]; then
    "$work/fuzz/veltra_fuzz_$target" "$corpus" -runs=0 -timeout=1 -rss_limit_mb=2048 \
      -detect_leaks=1 -close_fd_mask=2 -artifact_prefix="$PWD/$findings/" >>"$log" 2>&1 || status=$?
    notes+=", corpus replayed under AddressSanitizer: exit status $status"
  fi
  echo "$(date -u +%FT%TZ) $target ${target_seconds}s ${runs:-?} executions, exit status $status$notes" \
    >>"$work/logs/history.txt"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    grep -m1 -E "ERROR|SUMMARY|property broken|Timeout|out-of-memory" "$log" || true
  fi

  if [ "$save" = "1" ]; then
    "$program" -merge=1 -timeout=1 -rss_limit_mb=2048 -close_fd_mask=2 \
      "fuzz/corpus/$target" "$corpus" >>"$log" 2>&1
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]} (see build/fuzz/findings/ and build/fuzz/logs/)"
  exit 1
fi
