#!/bin/sh
# first-demo.sh CMAKE BUILD_DIR GUIDE [HOST_FLAGS]
#
# Installs the build in BUILD_DIR into a temporary prefix and runs every
# shell block of the guide GUIDE (docs/first-demo.md), in order and as
# written, headless, in an empty temporary folder with private user folders.
# HOST_FLAGS go to the compiler and linker of the guide's demo program (the
# sanitizers of the library it links). Exit status 77 (skipped) when the
# build has no veltra-import.
set -eu
cmake=$1 build=$2 guide=$3 flags=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
# A build without assimp has no importer, and the guide begins with it.
[ -x "$work/prefix/bin/veltra-import" ] || { echo "SKIP: veltra-import was not built"; exit 77; }

# The guide's shell blocks: the lines between ```sh and ```.
awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$guide" >"$work/guide.sh"
[ -s "$work/guide.sh" ] || fail "no shell blocks in $guide"

mkdir -m 700 "$work/start" "$work/config" "$work/cache" "$work/runtime" "$work/tmp"
(
    cd "$work/start"
    VELTRA="$work/prefix" VELTRA_HEADLESS=1 XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" CXXFLAGS="$flags" LDFLAGS="$flags" sh -eux "$work/guide.sh"
) >"$work/guide.log" 2>&1 || { cat "$work/guide.log"; fail "a command of the guide"; }

for file in blender/cube.gltf data/cube.lws data/cube.lwo data/glow.jpg data/tune.mod build/demo demo.vdk; do
    [ -e "$work/start/mydemo/$file" ] || fail "the guide made no $file"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "the viewer left files in TMPDIR"
echo "every command of the guide ran"
