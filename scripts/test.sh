#!/bin/sh
# Installs what is missing, builds all three trees and runs every test: the native tests, the
# Windows tests under Wine in an Xvfb display started here, and the import checks of both exes.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
status=0
ctest --preset native -j "$(nproc)" || status=1
# Only the import checks run for the 32-bit tree: 32-bit Wine cannot run on this kernel, and
# ctest there would try to list the tests of exes that cannot start.
for exe in tessivar tessivar-cli; do
  scripts/check-imports.sh i686-w64-mingw32-objdump "build/win32/$exe.exe" || status=1
done
WINEPREFIX="$PWD/build/win64/wineprefix" scripts/with-display.sh sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  ctest --preset win64 -j 1' || status=1
[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
