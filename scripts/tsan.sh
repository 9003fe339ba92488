#!/usr/bin/env bash
# Builds the music and sound tests with ThreadSanitizer (preset tsan) and
# runs the ones where the host's thread drives the players while the sound
# library's mixing thread runs against the real clock:
#
#   MusicThreads.*      a module and an MP3 stream through the engine's
#                       players; every frame the host reads the order, row
#                       and stream position and sets a volume, and seeks,
#                       restarts and reloads as it goes (tests/music/)
#   SoundConcurrency.*  the same at the sound library's level (tests/sound/)
#
#   scripts/tsan.sh [REPEAT]
#
# REPEAT (default 1) runs each test that many times. Any report of
# ThreadSanitizer fails the run (halt_on_error).
# VELTRA_SKIP_SETUP=1 skips the Debian package step.
set -euo pipefail
cd "$(dirname "$0")/.."

repeat=${1:-1}

if [ "${VELTRA_SKIP_SETUP:-0}" != "1" ]; then
  scripts/setup.sh
fi
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j2 --target veltra_music_tests veltra_sound_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
start=$(date +%s)
build/tsan/tests/veltra_music_tests --gtest_filter='*MusicThreads*' --gtest_repeat="$repeat"
build/tsan/tests/veltra_sound_tests --gtest_filter='SoundConcurrency.*' --gtest_repeat="$repeat"
echo "tsan: no data race reported, $(($(date +%s) - start)) s"
