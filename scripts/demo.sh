#!/usr/bin/env bash
# Sets up the machine, builds VeltraDX7 and runs the demo host from data/
# (where flare.jpg lives). Without a display the demo runs headless for a
# fixed number of frames; VELTRA_CAPTURE=DIR keeps its frames as PNG files.
# Arguments go to the demo: --frames N, --setup.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi

cmake --preset default
cmake --build --preset default
if [ -n "${VELTRA_CAPTURE:-}" ]; then
  mkdir -p "$VELTRA_CAPTURE"
  VELTRA_CAPTURE="$(cd "$VELTRA_CAPTURE" && pwd)"
  export VELTRA_CAPTURE
fi
cd data
exec ../build/default/examples/demo/veltra_demo "$@"
