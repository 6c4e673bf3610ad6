#!/bin/sh
# Installs what is missing and builds the trees: native (tests), release (the optimised converter
# to install), win64 and win32.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/build-cache.sh
jobs=$(nproc)
for preset in native release win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
