#!/bin/sh
# Installs what is missing, builds all three trees and runs every test: the native tests, the
# Windows tests under Wine in an Xvfb display started here, and the import checks of both exes.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
status=0
ctest --preset native -j "$(nproc)" || status=1
# Only the import checks run for the 32-bit tree: 32-bit Wine cannot run on this kernel.
ctest --test-dir build/win32 -L imports --output-on-failure || status=1
# Two small disks for the save tests: a full one, and a read-only one holding old.txt. Where
# mounting is not allowed, those tests skip. They are unmounted and removed however this ends.
full_disk=$(mktemp -d)
read_only=$(mktemp -d)
clean_up() {
  for folder in "$full_disk" "$read_only"; do
    umount "$folder" 2>/dev/null || true
    rmdir "$folder" 2>/dev/null || true
  done
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mount -t tmpfs -o size=64k tessivar-full "$full_disk" 2>/dev/null && export TESSIVAR_FULL_DISK_DIR="$full_disk"
if mount -t tmpfs -o size=64k tessivar-read-only "$read_only" 2>/dev/null; then
  printf 'the old text\n' > "$read_only/old.txt"
  mount -o remount,ro "$read_only" && export TESSIVAR_READ_ONLY_DIR="$read_only"
fi
WINEPREFIX="$PWD/build/win64/wineprefix" scripts/with-display.sh sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  ctest --preset win64 -j 1' || status=1
[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
