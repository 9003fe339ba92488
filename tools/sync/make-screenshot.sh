#!/usr/bin/env bash
# Makes docs/sync-editor.png: veltra-sync under a virtual X server on a copy
# of the sample demo's cues with its music, driven by the test mode's script
# (a TCB track added and shaped, two columns selected), its window saved.
#
#   tools/sync/make-screenshot.sh [BUILD_DIR]    (default build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
editor="$(realpath -m "$build/tools/sync/veltra-sync")"
music="$(realpath -m "$build/examples/demo/content/demo.mod")"
for needed in "$editor" "$music"; do
  [ -e "$needed" ] || { echo "make-screenshot: $needed is missing: build veltra-sync and veltra_demo first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp examples/demo/content/demo.sync "$work/demo.sync"
root="$PWD"
{
  echo "frames 3"
  echo "key ctrl+n"; echo "frames 3"; echo "text camera:fov"; echo "frames 2"; echo "key Return"; echo "frames 2"
  echo "key ctrl+PageDown"
  echo "type 1.2"; echo "key Return"; for _ in 1 2 3; do echo "key i"; done
  echo "key PageDown"; echo "type 2.6"; echo "key Return"
  echo "key PageDown"; echo "type 0.6"; echo "key Return"
  echo "key PageDown"; echo "type 2"; echo "key Return"
  echo "key Left"; for _ in $(seq 32); do echo "key Up"; done
  echo "key shift+Right"
  for _ in 1 2 3; do echo "key t"; done
  echo "key shift+b"; echo "key shift+b"
  echo "frames 3"
  echo "shot $root/docs/sync-editor.png"
  echo "quit"
} >"$work/script.txt"
cd "$work"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$editor" demo.sync --music "$music" --silent --script script.txt
echo "wrote docs/sync-editor.png"
