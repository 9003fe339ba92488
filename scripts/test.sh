#!/usr/bin/env bash
# Sets up the machine and runs every test of VeltraDX7:
#   1. the engine, tools and examples built with AddressSanitizer and
#      UndefinedBehaviorSanitizer, and all their tests (ctest);
#   2. the OpenGL ES 3.0 path (what WebGL 2 runs) built natively with the same
#      sanitizers, and its graphics tests on Mesa's llvmpipe;
#   3. the web build: the logic under node, the sample demo's page driven in
#      headless Chromium against the native demo, and a host of one's own
#      built as a page (scripts/web-test.sh --short).
# Every part runs even when one before it fails; the exit status is non-zero
# when any failed. Extra arguments go to the main ctest run.
#
# The first run on a machine builds the libraries for the web once (about
# half an hour on two cores); later runs, from any clone, reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
  scripts/web-deps.sh
fi
export VELTRA_SKIP_SETUP=1

# A clone in another folder reuses what ccache holds from this one: paths
# inside the tree are hashed relative to it, not with the folder's name.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

failed=()
timed() { # label, then the command
  local label=$1 start=$SECONDS; shift
  echo "=== $label"
  "$@" || failed+=("$label")
  echo "=== $label: $(( SECONDS - start )) s"
}

preset=${VELTRA_PRESET:-sanitize}
build_native() {
  cmake --preset "$preset" && cmake --build --preset "$preset"
}
build_gles() {
  cmake --preset gles >/dev/null && cmake --build --preset gles
}

timed "native build" build_native
timed "OpenGL ES build" build_gles
timed "OpenGL ES graphics tests" ctest --preset gles -j "$(nproc)"
timed "web tests" scripts/web-test.sh --short
# The engine's own tests come last, so that ctest's summary closes the run.
timed "engine tests" ctest --preset "$preset" -j "$(nproc)" "$@"

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
