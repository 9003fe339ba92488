#!/usr/bin/env bash
# The web build's tests:
#   1. the engine's logic that does not draw (archives, loaders, keys, the
#      mixer and music positions), built for WebAssembly in build/web-tests/
#      and run under node by ctest;
#   2. the sample demo's page (build/web/, made by scripts/web.sh) driven as a
#      visitor drives it, in Debian's headless Chromium through puppeteer-core
#      (tests/web/visitor/, node --test), and held to the native demo: "click
#      to start" and the recorded run (pictures, music order and row at every
#      frame), the setup form and the choices it keeps, full screen, the
#      frame-rate line, a missing and a cut archive.
#
#   scripts/web-test.sh [--short] [--node-only]
#
# --short records 60 frames in the browser instead of 300; --node-only stops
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
    --short) frames=60; captures=0,30,59; shift ;;
    --node-only) browser=0; shift ;;
    *) echo "usage: scripts/web-test.sh [--short] [--node-only]" >&2; exit 2 ;;
  esac
done

failed=()

# The browser driver's packages, exactly as its lock file pins them, into
# tests/web/visitor/node_modules (not kept in git); installed again only when
# the lock file changes. No install script runs: puppeteer-core downloads no
# browser, the tests drive Debian's Chromium.
install_browser_driver() {
  local folder=tests/web/visitor
  local stamp=$folder/node_modules/.installed-package-lock.json
  cmp -s "$folder/package-lock.json" "$stamp" && return
  (cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund) &&
    cp "$folder/package-lock.json" "$stamp"
}

# Every browser the driver starts is bounded and closed by it; this bounds
# the whole drive as a last resort.
drive_page() {
  VELTRA_WEB_FOLDER=build/web VELTRA_NATIVE_DEMO=build/demo/examples/demo/veltra_demo \
    VELTRA_WEB_FRAMES="$frames" VELTRA_WEB_CAPTURES="$captures" \
    timeout -k 15 1500 node --test --test-reporter=spec tests/web/visitor/page.test.mjs
}

scripts/web-deps.sh
export NODE_PATH=/usr/share/nodejs
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests
ctest --test-dir build/web-tests --output-on-failure || failed+=("the node tests")

if [ "$browser" = 1 ]; then
  scripts/web.sh --no-serve
  cmake --build --preset demo
  { install_browser_driver && drive_page; } || failed+=("the browser tests")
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
