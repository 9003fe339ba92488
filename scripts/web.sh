#!/usr/bin/env bash
# Builds the sample demo for the web into build/web/ (the page, its .js and
# .wasm, and the demo's archive and loose files) and serves the folder on
# 127.0.0.1 for a try. Any static web server can serve the folder.
#
#   scripts/web.sh [--no-serve] [--port N]
#
# The first run installs emscripten and builds the libraries for the web
# (scripts/web-deps.sh, several minutes); later runs reuse them.
# VELTRA_SKIP_SETUP=1 skips the package steps.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=0; shift ;;
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    *) echo "usage: scripts/web.sh [--no-serve] [--port N]" >&2; exit 2 ;;
  esac
done

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
scripts/web-deps.sh

# The content is made by the native tools, exactly as for the native demo.
cmake --preset demo >/dev/null
cmake --build --preset demo --target veltra_demo_content
export NODE_PATH=/usr/share/nodejs
# veltra_demo_page writes the page with that content into build/web/
# (veltra_add_web_page, the function the installed package gives any host).
out=build/web
cmake --preset web >/dev/null
cmake --build --preset web --target veltra_demo_page
echo "The web build is in $out/"

if [ "$serve" = 1 ]; then
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
