#!/bin/sh
# first-demo.sh CMAKE BUILD_DIR GUIDE [HOST_FLAGS [WEB_BUILD_DIR]]
#
# Installs the build in BUILD_DIR into a temporary prefix and runs every
# shell block of the guide GUIDE (docs/first-demo.md), in order and as
# written, headless, in an empty temporary folder with private user folders.
# HOST_FLAGS go to the compiler and linker of the guide's demo program (the
# sanitizers of the library it links). Exit status 77 (skipped) when the
# build has no veltra-import.
#
# With WEB_BUILD_DIR, a build of the engine with emscripten (scripts/web.sh
# makes build/web-cmake), that build is installed into a second prefix and
# the guide's web blocks (```sh web) run too, in their place; the page they
# write is then played in headless Chromium (play-page.sh). The native test
# run passes no WEB_BUILD_DIR: scripts/web-test.sh does.
set -eu
cmake=$1 build=$2 guide=$3 flags=${4:-} web_build=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
# A build without assimp has no importer, and the guide begins with it.
[ -x "$work/prefix/bin/veltra-import" ] || { echo "SKIP: veltra-import was not built"; exit 77; }
blocks='^```sh$'
if [ -n "$web_build" ]; then
    "$cmake" --install "$web_build" --prefix "$work/web-prefix" >"$work/install.log" ||
        { cat "$work/install.log"; fail "install the web build"; }
    blocks='^```sh( web)?$'
    # The guide serves its page on PAGE_PORT: a port free right now.
    PAGE_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    export PAGE_PORT
fi

# The guide's shell blocks: the lines between ```sh (or ```sh web) and ```.
awk -v blocks="$blocks" '$0 ~ blocks { inside = 1; next } /^```$/ { inside = 0 } inside' "$guide" >"$work/guide.sh"
[ -s "$work/guide.sh" ] || fail "no shell blocks in $guide"

mkdir -m 700 "$work/start" "$work/config" "$work/cache" "$work/runtime" "$work/tmp"
(
    cd "$work/start"
    VELTRA="$work/prefix" VELTRA_WEB="$work/web-prefix" VELTRA_HEADLESS=1 XDG_CONFIG_HOME="$work/config" \
        XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" CXXFLAGS="$flags" \
        LDFLAGS="$flags" sh -eux "$work/guide.sh"
) >"$work/guide.log" 2>&1 || { cat "$work/guide.log"; fail "a command of the guide"; }

for file in blender/cube.gltf data/cube.lws data/cube.lwo data/glow.jpg data/tune.mod build/demo demo.vdk; do
    [ -e "$work/start/mydemo/$file" ] || fail "the guide made no $file"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "the viewer left files in TMPDIR"
echo "every command of the guide ran"

[ -n "$web_build" ] || exit 0
page=$work/start/mydemo/build-web/demo-page
for file in index.html demo.js demo.wasm content/files.txt content/cube.lws; do
    [ -e "$page/$file" ] || fail "the guide's page has no $file"
done
[ -s "$work/start/mydemo/page.png" ] || fail "headless Chromium took no picture of the guide's page"
sh "$here/play-page.sh" "$page" 90 90
