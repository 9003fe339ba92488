#!/usr/bin/env bash
# Sets up the machine, builds the sample demo (and only what it needs) and
# runs it: in a window with sound where there is a display; headless to the
# end, printing the frame rate, where there is none.
#
#   scripts/demo.sh [--record FILE [--fps N]] [--edit] [--plain] [--frames N] [--setup] [--size WxH]
#
# --record FILE writes an H.264 + AAC MP4 of the whole demo at 60 frames per
# second (--fps N for another rate), headless, whatever the machine's speed.
# --edit runs the demo in edit mode (VELTRA_SYNC=edit) on the repository's
# examples/demo/content/demo.sync: it looks for the sync editor on the
# loopback address, keeps playing while there is none, follows the editor's
# changes live once it is there, and runs until it is closed (docs/sync.md).
# --plain reads the loose files instead of the archive; the other options go
# to the demo (examples/demo/main.cpp). VELTRA_CAPTURE=DIR keeps every frame
# as a PNG. VELTRA_SKIP_SETUP=1 skips the package step.
set -euo pipefail
cd "$(dirname "$0")/.."

record=""
fps=""
demo_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --record) record="${2:?--record needs a file name}"; shift 2 ;;
    --fps) fps="${2:?--fps needs a number}"; shift 2 ;;
    --edit) export VELTRA_SYNC=edit; demo_args+=(--sync "$PWD/examples/demo/content/demo.sync"); shift ;;
    *) demo_args+=("$1"); shift ;;
  esac
done

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi

cmake --preset demo >/dev/null
cmake --build --preset demo

# The demo works in its data folder: paths given here are made absolute first.
if [ -n "${VELTRA_CAPTURE:-}" ]; then
  mkdir -p "$VELTRA_CAPTURE"
  VELTRA_CAPTURE="$(cd "$VELTRA_CAPTURE" && pwd)"
  export VELTRA_CAPTURE
fi
if [ -n "$record" ]; then
  export VELTRA_RECORD="$(realpath -m "$record")"
  [ -z "$fps" ] || export VELTRA_RECORD_FPS="$fps"
fi

build/demo/examples/demo/veltra_demo ${demo_args[@]+"${demo_args[@]}"}

if [ -z "$record" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here, so the demo ran headless. To watch it, record it:"
  echo "    scripts/demo.sh --record demo.mp4"
fi
