#!/usr/bin/env bash
# Lists what the user's own folders of the engine hold: the settings folder
# and the lock files of the runtime folder (and its fallback under /tmp).
#
#   user-folders.sh record FILE   keeps the listing in FILE
#   user-folders.sh check FILE    fails, showing the difference, when the
#                                 folders no longer match FILE
#
# The test run records before its first test and checks after its last, so a
# test that wrote into the user's folders fails the run.
set -euo pipefail

describe() {
  if [ -e "$1" ]; then
    find "$1" \( -type f -printf '%p file %s %T@\n' \) -o -printf '%p %y\n' | sort
  else
    echo "$1 absent"
  fi
}

listing() {
  local config=${XDG_CONFIG_HOME:-}
  if [[ $config != /* ]]; then
    config=$HOME/.config
  fi
  describe "$config/VeltraDX7"
  describe "/tmp/veltradx7-$(id -u)"
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
    find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '*.lock' -printf '%p file %s %T@\n' | sort
  fi
}

case "${1:-}" in
  record) listing >"$2" ;;
  check)
    if ! diff -u "$2" <(listing); then
      echo "the tests changed the user's own folders (- before the run, + after it)"
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 record|check FILE" >&2
    exit 2
    ;;
esac
