#!/bin/sh
# Installs what is missing, builds, and starts Tessivar (under Wine when not on Windows).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/win64/wine-run.sh build/win64/tessivar.exe "$@"
