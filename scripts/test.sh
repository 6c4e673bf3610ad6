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
# A small disk for the save-onto-a-full-disk test; where mounting is not allowed, that test skips.
full_disk=$(mktemp -d)
mount -t tmpfs -o size=64k tessivar-full "$full_disk" 2>/dev/null && export TESSIVAR_FULL_DISK_DIR="$full_disk"
WINEPREFIX="$PWD/build/win64/wineprefix" scripts/with-display.sh sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  ctest --preset win64 -j 1' || status=1
umount "$full_disk" 2>/dev/null || true; rmdir "$full_disk" 2>/dev/null || true
# Release packages: built twice in different folders they match; unpacked, the programs run.
scripts/with-display.sh scripts/test-packages.sh || status=1
[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
