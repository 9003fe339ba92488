#!/usr/bin/env bash
# Sets up the machine, builds VeltraDX7 and runs the demo host.
# Without a display the demo runs headless; VELTRA_CAPTURE=DIR keeps its frames.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi

cmake --preset default
cmake --build --preset default
exec build/default/examples/demo/veltra_demo "$@"
