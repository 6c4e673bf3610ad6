#!/bin/sh
# Installs what is missing, builds the program and starts it; on Linux it runs under Wine
# (the 64-bit exe: 32-bit Wine cannot run on this kind of machine).
set -eu
cd "$(dirname "$0")/.."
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
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target tessivar
exec build/win64/wine-run.sh build/win64/tessivar.exe "$@"
