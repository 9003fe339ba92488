#!/usr/bin/env bash
# The soak run: the proof host (tests/proof/proof_host.cpp) starts the whole
# engine headless (EGL on Mesa's llvmpipe, sound on "No sound", at 320x240,
# the engine's smallest screen) and draws FRAMES frames (default 100,000) of
# a small scene with the render-to-texture effects, sprites and music, the
# scene's time advancing by the host's own frame count and the music
# restarted whenever it ended. Every EVERY frames (default 10,000) it prints
# the process's resident set size (/proc/self/statm). It fails when a later
# sample lies more than TOLERANCE_KIB (default 1024) above the first.
#
#   scripts/soak.sh [FRAMES [EVERY [TOLERANCE_KIB]]]
#
# The C library's allocator runs with a fixed mmap threshold (128 KiB, its
# starting value): every large block is mapped on its own and given back
# when freed. Left to adjust the threshold, the allocator serves large blocks
# from its heap after the first large free and keeps them resident when
# freed: Mesa renews the 4 MiB storage of the engine's vertex stream buffer
# each time the buffer is orphaned, and the samples then wander up and down
# in steps of 4 MiB (docs/proof.md has such a run), which says nothing about
# what the process holds.
#
# The tolerance: the engine allocates nothing per frame, so once the first
# sample is taken nothing should grow at all. 1 MiB leaves room for a page
# here and there (the driver's and the C library's bookkeeping) and is the
# size of one 512x512 texture of 32 bits, so no texture, render target or
# buffer of that size can be made anew and kept unnoticed; a leak of one
# allocation a frame of even 16 bytes would show 1.4 MiB over the 90,000
# frames after the first sample.
#
# VELTRA_SKIP_SETUP=1 skips the Debian package step.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-100000}
every=${2:-10000}
tolerance=${3:-1024}

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target veltra_proof_host

VELTRA_HEADLESS=1 GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 \
  build/default/tests/proof/veltra_proof_host soak "$frames" "$every" "$tolerance"
