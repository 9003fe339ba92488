#!/usr/bin/env bash
# browser-test.sh WEB_FOLDER NATIVE_DEMO FRAMES CAPTURES
#
# Plays the web build of the sample demo (WEB_FOLDER, made by scripts/web.sh)
# in headless Chromium with its software WebGL 2, on the recording's clock,
# for FRAMES frames, and compares it with the native demo (NATIVE_DEMO, the
# veltra_demo program of a native build) recorded on the same clock:
#   - the page ends normally after FRAMES frames;
#   - the frames numbered in CAPTURES (comma-separated) are not blank, differ
#     from each other and are close to the native frames of the same numbers;
#   - the music is not silent, and at every frame it is at the same order and
#     row as in the native run;
#   - without its archive the page shows the engine's message over the page
#     and ends with status 1.
set -euo pipefail
web=$(realpath "$1") native=$(realpath "$2") frames=$3 captures=$4
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
browser_pid=""
cleanup() {
  [ -z "$browser_pid" ] || kill "$browser_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the page at the query in the folder; the report lands in REPORT.
play_in_browser() { # folder report query
  local folder=$1 report=$2 query=$3
  mkdir -p "$report"
  python3 "$here/report_server.py" "$folder" "$report" "$work/port" 600 &
  local server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || fail "the report server did not start"
  chromium --headless --no-sandbox --no-first-run --mute-audio --user-data-dir="$work/profile" \
    --use-angle=swiftshader --enable-unsafe-swiftshader --autoplay-policy=no-user-gesture-required \
    "http://127.0.0.1:$(cat "$work/port")/index.html?$query" >"$work/browser.log" 2>&1 &
  browser_pid=$!
  local status=0
  wait "$server" || status=$?
  kill "$browser_pid" 2>/dev/null || true
  wait "$browser_pid" 2>/dev/null || true
  browser_pid=""
  rm -f "$work/port"
  [ "$status" = 0 ] || { tail -20 "$work/browser.log"; fail "the page sent no report within the time limit"; }
}

echo "Playing $frames frames in the browser..."
play_in_browser "$web" "$work/web" "record=1&report=1&frames=$frames&capture=$captures"

echo "Recording the same frames natively..."
mkdir -p "$work/native"
(cd "$work" && VELTRA_HEADLESS=1 VELTRA_RECORD="$work/native.mp4" VELTRA_RECORD_LOG="$work/native/log.txt" \
   VELTRA_CAPTURE="$work/native" XDG_CONFIG_HOME="$work/config" "$native" --frames "$frames" >/dev/null 2>&1) ||
  fail "the native demo did not record"

python3 "$here/compare_runs.py" "$work/web" "$work/native" "$frames" "$captures"

echo "Starting the page without its archive..."
mkdir -p "$work/broken"
cp "$web"/index.html "$web"/*.js "$web"/*.wasm "$work/broken/"
play_in_browser "$work/broken" "$work/broken-report" "record=1&report=1&frames=10"
python3 "$here/compare_runs.py" --expect-fatal "$work/broken-report"
echo "The web build plays like the native one"
