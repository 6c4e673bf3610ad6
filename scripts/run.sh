#!/bin/sh
# Installs what is missing, builds the program and starts it; on Linux it runs under Wine.
# The 64-bit exe by default, as it starts faster here; with --win32 the shipped 32-bit exe, under
# an emulated i386 Wine (set up on first use by scripts/setup-wine32.sh).
# It runs in a Wine prefix of its own with Wine's defaults, so that the desktop's window manager
# frames the window, lists it and gives it the keys; the tests keep their own prefix.
# Without an X display it shows that the program works instead: it starts it in a virtual
# display of its own, saves a screenshot of the main window, closes it and says what to run next.
set -eu
cd "$(dirname "$0")/.."

# The word quoted for the shell: between single quotes, a single quote in it written as '\''.
quote() {
  quoted=$(printf '%sx' "$1" | sed "s/'/'\\\\''/g")
  printf "'%s'" "${quoted%x}"
}

# This command as it was given, to be printed for running it again from anywhere.
asked="$(quote "$PWD/scripts/run.sh")"
for word in "$@"; do
  asked="$asked $(quote "$word")"
done

tree=win64
if [ "${1:-}" = "--win32" ]; then
  tree=win32
  shift
fi
scripts/install-deps.sh
cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" -j "$(nproc)" --target tessivar
export TESSIVAR_WINEPREFIX="$PWD/build/wineprefix-run-$tree" TESSIVAR_WINE_DEFAULTS=1
if [ -n "${DISPLAY:-}" ]; then
  exec "build/$tree/wine-run.sh" "build/$tree/tessivar.exe" "$@"
fi

shot=build/run-screenshot.png
echo "No X display: starting Tessivar in a virtual display of its own to show that it works."
scripts/with-display.sh scripts/screenshot.sh "build/$tree/wine-run.sh" "build/$tree/tessivar.exe" "$shot"
cat <<MSG
Tessivar started, drew its main window and closed again. Its picture: $PWD/$shot
To run it headless for interactive use (drive it with xdotool, look at it with import):
    xvfb-run -a -s "-screen 0 1280x1024x24" $asked
MSG
