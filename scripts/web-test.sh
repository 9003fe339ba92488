#!/usr/bin/env bash
# The web build's tests:
#   1. the engine's logic that does not draw (archives, loaders, keys, the
#      mixer and music positions), built for WebAssembly in build/web-tests/
#      and run under node by ctest;
#   2. the sample demo's page in headless Chromium against the native demo
#      (tests/web/browser-test.sh), after scripts/web.sh has built build/web/.
#
#   scripts/web-test.sh [--short] [--node-only]
#
# --short plays 120 frames in the browser instead of 300; --node-only stops
# after the node tests. VELTRA_SKIP_SETUP=1 skips the package steps, as for
# scripts/web.sh. Exits non-zero if anything fails; both parts run even when
# the first fails.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=300
captures=0,60,120,180,299
browser=1
while [ $# -gt 0 ]; do
  case "$1" in
    --short) frames=120; captures=0,60,119; shift ;;
    --node-only) browser=0; shift ;;
    *) echo "usage: scripts/web-test.sh [--short] [--node-only]" >&2; exit 2 ;;
  esac
done

failed=()

scripts/web-deps.sh
export NODE_PATH=/usr/share/nodejs
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests
ctest --test-dir build/web-tests --output-on-failure || failed+=("the node tests")

if [ "$browser" = 1 ]; then
  scripts/web.sh --no-serve
  cmake --build --preset demo
  tests/web/browser-test.sh build/web build/demo/examples/demo/veltra_demo "$frames" "$captures" ||
    failed+=("the browser test")
fi

# The guide's own program as a page (docs/first-demo.md, its last step): the
# native build and this web build installed, every command of the guide run,
# and its page played in headless Chromium (tests/package/first-demo.sh).
if [ "$browser" = 1 ]; then
  { cmake --build build/demo && cmake --build --preset web --target VeltraDX7 VeltraSync &&
    sh tests/package/first-demo.sh "$(command -v cmake)" build/demo docs/first-demo.md "" build/web-cmake; } ||
    failed+=("the guide's page")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "The web tests passed."
