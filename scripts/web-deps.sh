#!/usr/bin/env bash
# Builds the libraries the web build links (zlib, libjpeg-turbo, mpg123,
# libopenmpt, SDL2) for WebAssembly with Debian's emscripten, from Debian's own
# source packages, into build/web-deps/prefix. Runs once: a library already in
# the prefix is not built again. Emscripten's "ports" would download at build
# time, which this build does not rely on.
#
#   scripts/web-deps.sh          # installs emscripten and friends, then builds
#   VELTRA_SKIP_SETUP=1 scripts/web-deps.sh   # the packages are there already
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps=$root/build/web-deps
prefix=$deps/prefix
sources=$deps/src
jobs=$(nproc)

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
  # chromium runs the browser test; python3 serves the folder.
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    emscripten dpkg-dev autoconf automake libtool cmake ninja-build \
    chromium python3 brotli
}

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  install_packages
fi

# emcc's own tools run on the machine's node and need Debian's node modules.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$prefix" "$sources"

fetch_source() { # package -> prints the unpacked folder
  local package=$1
  local folder
  folder=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "${package}-*" | head -n1)
  if [ -z "$folder" ]; then
    (cd "$sources" && apt-get source --download-only "$package" >&2 \
      && for dsc in "$package"_*.dsc; do dpkg-source --no-check -x "$dsc" >&2; done)
    folder=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "${package}-*" | head -n1)
  fi
  if [ -z "$folder" ]; then
    echo "web-deps: the source of $package could not be unpacked" >&2
    exit 1
  fi
  echo "$folder"
}

# The autotools of these releases do not know "emscripten" as a system; a
# wasm32 Linux host makes configure cross-compile with emcc instead of trying
# to run what it compiles.
autotools_host=wasm32-unknown-linux

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { touch "$prefix/.built-$1"; }

cmake_build() { # source folder, then cmake options
  local src=$1; shift
  local out=$deps/build-$(basename "$src")
  emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
  cmake --build "$out" -j "$jobs" >/dev/null
  cmake --install "$out" >/dev/null
}

build_zlib() {
  local src; src=$(fetch_source zlib)
  (cd "$src" && emconfigure ./configure --static --prefix="$prefix" >/dev/null \
    && emmake make -j "$jobs" libz.a >/dev/null && emmake make install >/dev/null)
}

build_libjpeg_turbo() {
  local src; src=$(fetch_source libjpeg-turbo)
  # No SIMD on wasm; size_t and long are four bytes there, which the
  # configure checks cannot run to find out.
  cmake_build "$src" -DWITH_SIMD=0 -DSIZE_T=4 -DUNSIGNED_LONG=4 \
    -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=1
}

build_mpg123() {
  local src; src=$(fetch_source mpg123)
  local out=$deps/build-mpg123
  mkdir -p "$out"
  (cd "$out" && emconfigure "$src/configure" --prefix="$prefix" --host="$autotools_host" \
      --with-cpu=generic_fpu --disable-shared --enable-static --disable-modules \
      --with-default-audio=dummy --with-audio=dummy >/dev/null \
    && emmake make -j "$jobs" >/dev/null && emmake make install >/dev/null)
}

# libopenmpt refuses a malformed module by throwing inside; emscripten leaves
# exceptions off unless asked, which would turn every refusal into an abort.
build_libopenmpt() {
  local src; src=$(fetch_source libopenmpt)
  local out=$deps/build-libopenmpt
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

build_sdl2() {
  local src; src=$(fetch_source libsdl2)
  cmake_build "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
}

for library in zlib libjpeg_turbo mpg123 libopenmpt sdl2; do
  if built "$library"; then
    continue
  fi
  echo "Building $library for the web..."
  start=$(date +%s)
  "build_$library"
  mark_built "$library"
  echo "  $library built in $(( $(date +%s) - start )) s"
done
echo "Web libraries are in $prefix"
