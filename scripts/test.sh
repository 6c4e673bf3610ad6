#!/bin/sh
# Installs what is missing, builds the trees and runs every test: the native tests, a bounded run of
# each fuzz target, the release packages, and the tests of both Windows trees under Wine in Xvfb
# displays started here (the 32-bit ones under an emulated i386 Wine).
set -eu
cd "$(dirname "$0")/.."
# The time each step ended, from the start, so that a slow run shows where its minutes went.
began=$(date +%s)
step() { echo "== $1 done after $(($(date +%s) - began)) s"; }
scripts/install-deps.sh
step "installing"
# The emulated i386 Wine for the 32-bit tree (of the installed Wine's version) is made while the
# trees build; it is downloaded on the first run only, then kept.
setup_log=$(mktemp)
scripts/setup-wine32.sh > "$setup_log" 2>&1 &
setup=$!
scripts/build.sh
step "building"
wait $setup || { cat "$setup_log"; echo "the 32-bit Wine runner could not be set up"; exit 1; }
rm -f "$setup_log"
status=0
# A small read-only disk holding old.txt for the save tests, shared by all trees (each part of the
# Windows tests mounts its own full disk: scripts/test-wine.sh). Where mounting is not allowed,
# those tests skip. It is unmounted and removed however this ends.
read_only=$(mktemp -d)
clean_up() {
  umount "$read_only" 2>/dev/null || true
  rmdir "$read_only" 2>/dev/null || true
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if mount -t tmpfs -o size=64k tessivar-read-only "$read_only" 2>/dev/null; then
  printf 'the old text\n' > "$read_only/old.txt"
  mount -o remount,ro "$read_only" && export TESSIVAR_READ_ONLY_DIR="$read_only"
fi
# The Windows tests take longest: both trees start at once (the slower, emulated one in two parts)
# and run beside the rest, each part in a display and a Wine prefix of its own.
scripts/test-wine.sh win64 > build/win64/test.log 2>&1 &
win64=$!
scripts/test-wine.sh win32 2 > build/win32/test.log 2>&1 &
win32=$!
# This run installed the assemblers and FASM's emulator: their tests may not skip for want of them.
TESSIVAR_ASSEMBLERS_INSTALLED=1 ctest --preset native -j "$(nproc)" || status=1
step "native tests"
# Each fuzz target from its corpus for a fixed number of runs; any finding fails the run.
scripts/fuzz.sh || status=1
step "fuzzing"
# Release packages: built twice in different folders they match; unpacked, the programs run.
scripts/with-display.sh scripts/test-packages.sh || status=1
step "packages"
wait $win64 || status=1
wait $win32 || status=1
cat build/win64/test.log build/win32/test.log
step "Windows tests"
[ $status -eq 0 ] && echo "all tests passed" || echo "TESTS FAILED"
exit $status
