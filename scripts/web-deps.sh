#!/usr/bin/env bash
# Builds the libraries the web build links (zlib, libjpeg-turbo, mpg123,
# libopenmpt, SDL2) for WebAssembly with Debian's emscripten, from Debian's own
# source packages. Emscripten's "ports" would download at build time, which
# this build does not rely on.
#
# The libraries are built once per machine, not once per clone: they go to
#   ${XDG_CACHE_HOME:-~/.cache}/veltradx7/libraries/web-KEY/prefix
# where KEY is a hash of the Debian source versions, the emscripten version and
# the build steps below (their options included), so a change of any of them
# builds anew. A build happens in a ".partial" folder that is renamed only
# when every library is in it: a killed build is never taken as built.
# build/web-deps/prefix in the checkout links to the cached prefix.
#
#   scripts/web-deps.sh          # installs emscripten and friends, then builds
#   VELTRA_SKIP_SETUP=1 scripts/web-deps.sh   # the packages are there already
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
packages=(zlib libjpeg-turbo mpg123 libopenmpt libsdl2)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

install_packages() {
  # A deb-src entry of the machine's own Debian release, so that apt-get
  # source finds the libraries' source packages.
  local list=/etc/apt/sources.list.d/veltra-deb-src.sources
  if [ ! -f "$list" ]; then
    "${sudo_cmd[@]}" tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  # emscripten builds; dpkg-dev unpacks source packages; autotools for mpg123;
  # chromium and npm run the browser tests; python3 serves the folder. A
  # machine whose Node.js comes with its own npm keeps it (Debian's npm
  # package conflicts with such a Node.js).
  local npm_package=()
  command -v npm >/dev/null || npm_package=(npm)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    emscripten dpkg-dev autoconf automake libtool cmake ninja-build \
    chromium python3 brotli "${npm_package[@]}"
}

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  install_packages
fi

# emcc's own tools run on the machine's node and need Debian's node modules.
export NODE_PATH=/usr/share/nodejs

fail() { echo "web-deps: $*" >&2; exit 1; }
DEBIAN_SOURCE_WHO=web-deps
source scripts/lib/debian-source.sh

# The autotools of these releases do not know "emscripten" as a system; a
# wasm32 Linux host makes configure cross-compile with emcc instead of trying
# to run what it compiles.
autotools_host=wasm32-unknown-linux

cmake_build() { # source folder, then cmake options
  local src=$1; shift
  local out=$work/build-$(basename "$src")
  emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
  cmake --build "$out" -j "$jobs" >/dev/null
  cmake --install "$out" >/dev/null
}

build_zlib() {
  local src=$1
  (cd "$src" && emconfigure ./configure --static --prefix="$prefix" >/dev/null \
    && emmake make -j "$jobs" libz.a >/dev/null && emmake make install >/dev/null)
}

build_libjpeg_turbo() {
  local src=$1
  # No SIMD on wasm; size_t and long are four bytes there, which the
  # configure checks cannot run to find out.
  cmake_build "$src" -DWITH_SIMD=0 -DSIZE_T=4 -DUNSIGNED_LONG=4 \
    -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=1
}

build_mpg123() {
  local src=$1 out=$work/build-mpg123
  mkdir -p "$out"
  (cd "$out" && emconfigure "$src/configure" --prefix="$prefix" --host="$autotools_host" \
      --with-cpu=generic_fpu --disable-shared --enable-static --disable-modules \
      --with-default-audio=dummy --with-audio=dummy >/dev/null \
    && emmake make -j "$jobs" >/dev/null && emmake make install >/dev/null)
}

# libopenmpt refuses a malformed module by throwing inside; emscripten leaves
# exceptions off unless asked, which would turn every refusal into an abort.
build_libopenmpt() {
  local src=$1 out=$work/build-libopenmpt
  mkdir -p "$out"
  (cd "$out" && emconfigure "$src/configure" --prefix="$prefix" --host="$autotools_host" \
      --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
      --without-flac --with-zlib PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
      CXXFLAGS="-O2 -fexceptions" >/dev/null \
    && emmake make -j "$jobs" >/dev/null && emmake make install >/dev/null)
}

build_libsdl2() {
  local src=$1
  cmake_build "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
}

# The cache key: what decides the built libraries' bytes.
declare -A dscs
key_text=""
for package in "${packages[@]}"; do
  dscs[$package]=$(source_dsc "$package")
  [ -n "${dscs[$package]}" ] || fail "apt-get source knows no source package $package (is the deb-src entry there, and apt-get update done?)"
  key_text+="${dscs[$package]}"$'\n'
done
key_text+="$(emcc --version 2>/dev/null | head -n1)"$'\n'
builders=(cmake_build)
for package in "${packages[@]}"; do builders+=("build_${package//-/_}"); done
key_text+="$(declare -f "${builders[@]}")"$'\n'
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/veltradx7/libraries
done_dir=$cache/web-$key
mkdir -p "$cache"
link=$root/build/web-deps/prefix

link_prefix() {
  mkdir -p "$(dirname "$link")"
  ln -sfn "$done_dir/prefix" "$link"
  echo "Web libraries are in $done_dir/prefix (linked from build/web-deps/prefix)"
}

# One build of a key at a time; a second caller waits and then reuses it.
exec 9>"$cache/web-$key.lock"
flock 9
if [ -f "$done_dir/complete" ]; then
  link_prefix
  exit 0
fi

work=$done_dir.partial
rm -rf "$work"
prefix=$done_dir/prefix # the libraries' pkg-config files name their final place
mkdir -p "$work/src"
rm -rf "$done_dir"
# The libraries install straight into the final prefix's path through a link
# into the partial folder, which becomes the real folder only at the end.
mkdir -p "$work/prefix"
ln -sfn "$work" "$done_dir"
total_start=$(date +%s)
for package in "${packages[@]}"; do
  echo "Building $package for the web..."
  start=$(date +%s)
  src=$(cd "$work/src" && fetch_source "$package" "${dscs[$package]}")
  "build_${package//-/_}" "$src"
  echo "  $package built in $(( $(date +%s) - start )) s"
done
printf '%s' "$key_text" >"$work/key.txt"
rm -rf "$work/src" "$work"/build-*
rm "$done_dir"
mv "$work" "$done_dir"
touch "$done_dir/complete"
echo "The web libraries were built in $(( $(date +%s) - total_start )) s"
link_prefix
