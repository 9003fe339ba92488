#!/usr/bin/env bash
# Installs every Debian package VeltraDX7 needs to build, test and run.
# Run as root on a fresh Debian machine (or as a user with sudo).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  # engine dependencies
  zlib1g-dev libsdl2-dev libegl-dev libgl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri
  libturbojpeg0-dev libopenmpt-dev libmpg123-dev libfreetype-dev libfontconfig-dev
  # the scene importer (veltra-import): assimp reads the formats, tinygltf keeps glTF's interpolation,
  # ICU writes names in ASCII
  libassimp-dev libtinygltf-dev nlohmann-json3-dev libicu-dev
  # veltra-sync: expat reads GNU Rocket's XML tracks
  libexpat1-dev
  fonts-dejavu-core libimgui-dev libpng-dev
  # recording demos to video
  ffmpeg
  # tests and benchmarks (python3 prints the benchmark table)
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3
  # memory proof of the engine (scripts/memcheck.sh)
  valgrind
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
