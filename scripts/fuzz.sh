#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each in turn (one process, or
# VELTRA_FUZZ_JOBS side by side) for the given number of seconds (default
# 600): a 1-second timeout per input, leak detection, a 2 GiB memory limit.
#
#   scripts/fuzz.sh [SECONDS] [TARGET[:SECONDS]...]
#
# Targets: archive scene object keyframes jpeg settings module mp3 import
# (default: all; import only where assimp is installed, as the importer
# needs it); a target given as NAME:SECONDS runs for its own number of
# seconds.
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
# serving libopenmpt (not instrumented itself). glibc's allocator then serves
# it, told to keep what is freed (no trimming of the heap, no separate
# mappings below 64 MiB): libopenmpt's song and pattern storage is otherwise
# mapped and faulted in afresh for every module. After each such run the
# corpus is replayed once under the fuzz build, with AddressSanitizer and leak
# detection; a fault there fails the run.
# VELTRA_FUZZ_JOBS=N runs N processes of each target side by side on its one
# corpus (logs build/fuzz/logs/<target>-<n>.log), a line in history.txt each.
# VELTRA_SKIP_SETUP=1 skips the Debian package step.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(archive scene object keyframes jpeg settings module mp3 import)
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
malloc_tunables=
if [ "$preset" != "fuzz" ]; then
  malloc_tunables=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=1073741824
fi
save=${VELTRA_FUZZ_SAVE:-0}
jobs=${VELTRA_FUZZ_JOBS:-1}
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
  if [ ! -x "$program" ]; then
    echo "== $target: not built (the import target needs assimp), skipped"
    continue
  fi
  corpus=$corpora/$target
  findings=$work/findings/$target
  mkdir -p "$corpus" "$findings" "$work/logs" "fuzz/regressions/$target"
  seeds=("fuzz/corpus/$target" "fuzz/regressions/$target")
  samples=../shared/samples/$(samples_of "$target")
  if [ "$save" != "1" ] && [ -n "$(samples_of "$target")" ] && [ -d "$samples" ]; then
    seeds+=("$samples")
  fi

  echo "== $target: $target_seconds s, $jobs process(es)"
  pids=()
  logs=()
  for ((job = 1; job <= jobs; job++)); do
    log=$work/logs/$target.log
    if [ "$jobs" -gt 1 ]; then
      log=$work/logs/$target-$job.log
    fi
    logs+=("$log")
    GLIBC_TUNABLES=$malloc_tunables "$program" "$corpus" "${seeds[@]}" \
      -max_total_time="$target_seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
      -max_len="$(max_len "$target")" -close_fd_mask=2 -print_final_stats=1 \
      -artifact_prefix="$PWD/$findings/" >"$log" 2>&1 &
    pids+=($!)
  done

  found=0
  for index in "${!pids[@]}"; do
    status=0
    wait "${pids[$index]}" || status=$?
    log=${logs[$index]}
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    summary+=("$target: ${runs:-?} executions, exit status $status")
    notes=$([ "$save" = "1" ] && echo ", saving run")$([ "$preset" != "fuzz" ] && echo ", $preset build")
    if [ "$jobs" -gt 1 ]; then
      notes+=", process $((index + 1)) of $jobs on one corpus, log $log"
    fi
    echo "$(date -u +%FT%TZ) $target ${target_seconds}s ${runs:-?} executions, exit status $status$notes" \
      >>"$work/logs/history.txt"
    # 72 is libFuzzer's exit after an interrupt (Ctrl-C): no finding.
    if [ "$status" -ne 0 ] && [ "$status" -ne 72 ]; then
      found=1
      grep -m1 -E "ERROR|SUMMARY|property broken|Timeout|out-of-memory" "$log" || true
    fi
  done
  if [ "$preset" != "fuzz" ] && [ "$found" -eq 0 ]; then
    status=0
    "$work/fuzz/veltra_fuzz_$target" "$corpus" -runs=0 -timeout=1 -rss_limit_mb=2048 \
      -detect_leaks=1 -close_fd_mask=2 -artifact_prefix="$PWD/$findings/" \
      >"$work/logs/$target-replay.log" 2>&1 || status=$?
    echo "$(date -u +%FT%TZ) $target corpus replayed under AddressSanitizer, exit status $status" \
      >>"$work/logs/history.txt"
    if [ "$status" -ne 0 ]; then
      found=1
      grep -m1 -E "ERROR|SUMMARY|Timeout|out-of-memory" "$work/logs/$target-replay.log" || true
    fi
  fi
  if [ "$found" -ne 0 ]; then
    failed+=("$target")
  fi

  if [ "$save" = "1" ]; then
    "$program" -merge=1 -timeout=1 -rss_limit_mb=2048 -close_fd_mask=2 \
      "fuzz/corpus/$target" "$corpus" >>"${logs[0]}" 2>&1
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]} (see build/fuzz/findings/ and build/fuzz/logs/)"
  exit 1
fi
