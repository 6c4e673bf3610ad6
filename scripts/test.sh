#!/bin/sh
# Installs what is missing, builds all three trees and runs every test: the native tests, and the
# tests of both Windows trees under Wine in Xvfb displays started here (the 32-bit ones under an
# emulated i386 Wine).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
# The emulated i386 Wine for the 32-bit tree: downloaded on the first run only, then kept.
scripts/setup-wine32.sh >/dev/null
status=0
ctest --preset native -j "$(nproc)" || status=1
# Both Windows trees side by side; the slower, emulated one in two parts.
scripts/test-wine.sh win64 > build/win64/test.log 2>&1 &
win64=$!
scripts/test-wine.sh win32 2 || status=1
wait $win64 || status=1
cat build/win64/test.log
[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
