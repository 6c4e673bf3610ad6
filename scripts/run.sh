#!/bin/sh
# Installs what is missing, builds the program and starts it; on Linux it runs under Wine.
# The 64-bit exe by default, as it starts faster here; with --win32 the shipped 32-bit exe, under
# an emulated i386 Wine (set up on first use by scripts/setup-wine32.sh).
set -eu
cd "$(dirname "$0")/.."
tree=win64
if [ "${1:-}" = "--win32" ]; then
  tree=win32
  shift
fi
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
run.sh: no X display to show the window on.
Run it on a desktop session, or headless in a virtual display:
    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run.sh
and look at it with, for example, `import -window root shot.png` from the same display.
MSG
  exit 2
fi
scripts/install-deps.sh
cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" -j "$(nproc)" --target tessivar
exec "build/$tree/wine-run.sh" "build/$tree/tessivar.exe" "$@"
