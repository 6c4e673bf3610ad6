#!/bin/sh
# Runs the soak test of one Windows build tree under Wine, in a display of its own: a long seeded
# run of random user actions on the real window (tests/soak). Builds the soak test exe only. A
# failure prints the line that replays it. Where mounting is allowed (as root), a small read-only
# disk is the folder that refuses a save; elsewhere a read-only file refuses it.
# Usage: scripts/soak.sh TREE [SEED [ACTIONS]]     (TREE: win64 or win32)
set -eu
cd "$(dirname "$0")/.."
tree=$1
dir="$PWD/build/$tree"
if [ -n "${2:-}" ]; then export TESSIVAR_SOAK_SEED="$2"; fi
if [ -n "${3:-}" ]; then export TESSIVAR_SOAK_ACTIONS="$3"; fi
[ -f "$dir/CMakeCache.txt" ] || cmake --preset "$tree" >/dev/null
cmake --build "$dir" --target soak_tests -j2 >/dev/null
if [ -z "${TESSIVAR_READ_ONLY_DIR:-}" ]; then
  read_only=$(mktemp -d)
  trap 'umount "$read_only" 2>/dev/null || true; rmdir "$read_only"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if mount -t tmpfs -o size=64k,ro tessivar-soak-read-only "$read_only" 2>/dev/null; then
    export TESSIVAR_READ_ONLY_DIR="$read_only"
  fi
fi
WINEPREFIX="$dir/wineprefix" scripts/with-display.sh sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  "$1/wine-run.sh" "$1/soak_tests.exe"' sh "$dir"
